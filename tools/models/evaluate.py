"""A plain numpy evaluator for the operators the demo graphs use, so the generator can run
its own models and check their outputs without an inference runtime."""
import numpy as np
from onnx import helper, numpy_helper

ELEM_TO_NUMPY = {1: np.float32, 7: np.int64, 9: np.bool_, 11: np.float64}


def _attrs(node):
    return {a.name: helper.get_attribute_value(a) for a in node.attribute}


def _axes(values):
    return tuple(int(a) for a in values)


def _reduce_sum(data, axes=None, keepdims=1, **_):
    return np.sum(data, axis=None if axes is None else _axes(axes), keepdims=bool(keepdims)).astype(data.dtype)


OPS = {
    "Identity": lambda x: x,
    "Squeeze": lambda x, axes: np.squeeze(x, axis=_axes(axes)),
    "Unsqueeze": lambda x, axes: np.expand_dims(x, axis=_axes(axes)),
    "Gather": lambda data, idx, axis=0: np.take(data, idx, axis=axis),
    "Mod": lambda a, b: np.mod(a, b),
    "Concat": lambda *xs, axis: np.concatenate(xs, axis=axis),
    "Reshape": lambda x, shape: x.reshape(shape),
    "Cast": lambda x, to: x.astype(ELEM_TO_NUMPY[to]),
    "Add": lambda a, b: a + b,
    "Sub": lambda a, b: a - b,
    "Mul": lambda a, b: a * b,
    "Div": lambda a, b: a // b if np.issubdtype(a.dtype, np.integer) else a / b,
    "Ceil": np.ceil,
    "Max": lambda a, b: np.maximum(a, b),
    "Min": lambda a, b: np.minimum(a, b),
    "Less": np.less,
    "LessOrEqual": np.less_equal,
    "Greater": np.greater,
    "Equal": np.equal,
    "Relu": lambda x: np.maximum(x, 0).astype(x.dtype),
    "MatMul": np.matmul,
    "Transpose": lambda x, perm: np.transpose(x, perm),
    "CumSum": lambda x, axis: np.cumsum(x, axis=int(axis)).astype(x.dtype),
    "Range": lambda start, limit, delta: np.arange(start, limit, delta, dtype=start.dtype),
    "Shape": lambda x: np.array(x.shape, dtype=np.int64),
}


def run(model, feeds):
    """Runs the model's graph on the given inputs; returns the outputs by name."""
    values = {t.name: numpy_helper.to_array(t) for t in model.graph.initializer}
    values.update(feeds)
    for node in model.graph.node:
        args = [values[name] for name in node.input]
        attrs = _attrs(node)
        if node.op_type == "ReduceSum":
            result = _reduce_sum(args[0], args[1] if len(args) > 1 else None, **attrs)
        else:
            result = OPS[node.op_type](*args, **attrs)
        values[node.output[0]] = np.asarray(result)
    return {out.name: values[out.name] for out in model.graph.output}
