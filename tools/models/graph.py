"""A small builder for ONNX graphs: named initializers, single-output nodes with generated
names, typed inputs and outputs, and the model with its custom metadata."""
import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 17
IR_VERSION = 8

FLOAT = TensorProto.FLOAT
DOUBLE = TensorProto.DOUBLE
INT64 = TensorProto.INT64


class Graph:
    def __init__(self, name):
        self.name = name
        self.nodes = []
        self.initializers = []
        self.inputs = []
        self.outputs = []
        self._count = 0

    def _fresh(self, stem):
        self._count += 1
        return f"{stem}_{self._count}"

    def input(self, name, elem_type, shape):
        self.inputs.append(helper.make_tensor_value_info(name, elem_type, shape))
        return name

    def const(self, value, dtype=np.int64):
        array = np.asarray(value, dtype=dtype)
        name = self._fresh("const")
        self.initializers.append(numpy_helper.from_array(array, name))
        return name

    def op(self, op_type, *inputs, **attrs):
        out = self._fresh(op_type.lower())
        self.nodes.append(helper.make_node(op_type, list(inputs), [out], name=out, **attrs))
        return out

    def output(self, value, name, elem_type, shape):
        """Publishes `value` as the graph output `name` (through an Identity node)."""
        self.nodes.append(helper.make_node("Identity", [value], [name], name=f"publish_{name}"))
        self.outputs.append(helper.make_tensor_value_info(name, elem_type, shape))

    def model(self, metadata):
        graph = helper.make_graph(self.nodes, self.name, self.inputs, self.outputs, self.initializers)
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                                  producer_name="orvane-test-models", producer_version="1")
        model.ir_version = IR_VERSION
        set_metadata(model, metadata)
        return model


def set_metadata(model, metadata):
    """Replaces the model's custom metadata; keys keep the given order."""
    del model.metadata_props[:]
    for key, value in metadata.items():
        entry = model.metadata_props.add()
        entry.key = key
        entry.value = value


def copy_model(model):
    duplicate = onnx.ModelProto()
    duplicate.CopyFrom(model)
    return duplicate
