/*
 * Assembles the HTTP API's OpenAPI 3.1.0 description as a json::Value tree and serializes it.
 * Small helpers each return one recurring fragment: a $ref, a typed leaf, an object schema, a
 * response, a query parameter or a single-method operation. paths() and schemas() combine these
 * into the two large maps, and document() nests both under the fixed top-level keys.
 * build_openapi_document is the only function outside the anonymous namespace; it builds the tree
 * afresh on each call, writes it in the pretty style, and turns any std::exception from building
 * or writing into a failed Result.
 */
#include "core/application/app/openapi.hpp"

#include <exception>

#include "core/common/json_writer.hpp"

namespace orvane::app {
namespace {

using json::Value;

// The name must match a key set in schemas() for the reference to resolve; for example "Karaoke"
// yields {"$ref": "#/components/schemas/Karaoke"}.
Value schema_ref(const char* name) { return Value{{"$ref", std::string("#/components/schemas/") + name}}; }

Value typed(const char* type) { return Value{{"type", type}}; }

// This form writes no "required" key at all, which is why the Health schema has none.
Value object_schema(Value properties) { return Value{{"type", "object"}, {"properties", std::move(properties)}}; }

// Adds the list of mandatory property names, as a JSON array, on top of the one-argument form.
Value object_schema(Value properties, Value required) {
  Value schema = object_schema(std::move(properties));
  schema["required"] = std::move(required);
  return schema;
}

Value json_content(Value schema) { return Value{{"application/json", Value{{"schema", std::move(schema)}}}}; }

Value response(const char* description) { return Value{{"description", description}}; }

Value response(const char* description, Value content) {
  return Value{{"description", description}, {"content", std::move(content)}};
}

// Optional parameters leave out "required" entirely instead of writing false, so q and limit on
// the search path carry no such key.
Value query_parameter(const char* name, Value schema, bool required) {
  Value parameter{{"name", name}, {"in", "query"}, {"schema", std::move(schema)}};
  if (required) parameter["required"] = true;
  return parameter;
}

// The operation sits under its HTTP method key, so callers attach requestBody or parameters
// afterwards by indexing result[method], as with tts["post"] below.
Value operation(const char* method, const char* summary, Value responses) {
  return Value{{method, Value{{"summary", summary}, {"responses", std::move(responses)}}}};
}

Value binary_string() { return Value{{"type", "string"}, {"format", "binary"}}; }

Value array_of_objects() { return Value{{"type", "array"}, {"items", typed("object")}}; }

// Both synthesis paths call this, so the plain and streaming endpoints declare the same required
// TtsRequest body.
Value tts_request_body() {
  return Value{{"required", true}, {"content", json_content(schema_ref("TtsRequest"))}};
}

Value paths() {
  Value paths = Value::object();
  paths["/healthz"] = operation("get", "Health + model metadata", {{"200", response("OK", json_content(schema_ref("Health")))}});
  paths["/api/config"] = operation(
      "get", "Public limits",
      {{"200", response("OK", json_content(object_schema({{"max_chars", typed("integer")},
                                                          {"rate_limit", typed("integer")},
                                                          {"rate_window", typed("number")}})))}});

  // The 200 answer lists two media types, binary WAV and a JSON TtsResponse, which matches the
  // summary's either-or.
  Value tts = operation("post", "Synthesize WAV or JSON+karaoke",
                        {{"200", response("WAV bytes or JSON when karaoke=true",
                                          {{"audio/wav", {{"schema", binary_string()}}},
                                           {"application/json", {{"schema", schema_ref("TtsResponse")}}}})},
                         {"422", response("Invalid text/options")},
                         {"429", response("Rate limited")},
                         {"503", response("Busy")}});
  tts["post"]["requestBody"] = tts_request_body();
  paths["/api/tts"] = std::move(tts);

  Value stream = operation(
      "post", "Stream PCM16 NDJSON",
      {{"200", response("NDJSON events", {{"application/x-ndjson", {{"schema", schema_ref("StreamEvent")}}}})}});
  stream["post"]["requestBody"] = tts_request_body();
  paths["/api/tts/stream"] = std::move(stream);

  Value search = operation(
      "get", "Search HuggingFace models",
      {{"200", response("Normalized models",
                        json_content({{"type", "array"}, {"items", schema_ref("ModelSummary")}}))}});
  // Parameters form an array, so their order is kept as written: q first, then limit with a
  // default of 20 and a maximum of 50.
  search["get"]["parameters"] = Value::array(
      {query_parameter("q", {{"type", "string"}, {"default", "orvane"}}, false),
       query_parameter("limit", {{"type", "integer"}, {"default", 20}, {"maximum", 50}}, false)});
  paths["/api/models/search"] = std::move(search);

  Value files = operation(
      "get", "List .oac/.obnd bundles",
      {{"200", response("Bundles", json_content({{"type", "array"}, {"items", schema_ref("ModelFile")}}))}});
  files["get"]["parameters"] = Value::array({query_parameter("repo", typed("string"), true)});
  paths["/api/models/files"] = std::move(files);

  Value download = operation(
      "get", "Download a bundle",
      {{"200", response("Bundle bytes", {{"application/octet-stream", {{"schema", binary_string()}}}})}});
  download["get"]["parameters"] =
      Value::array({query_parameter("repo", typed("string"), true), query_parameter("path", typed("string"), true)});
  paths["/api/models/download"] = std::move(download);

  // This endpoint declares only a description and no content schema.
  paths["/api/openapi.json"] = operation("get", "This document", {{"200", response("OpenAPI JSON")}});
  return paths;
}

// Bounds and default are emitted as doubles; for example number_range(0.5, 2.0, 1.0) gives speed a
// range of 0.5 to 2.0 with default 1.0, which the writer shows as 1.0 rather than 1.
Value number_range(double minimum, double maximum, double default_value) {
  return Value{{"type", "number"}, {"minimum", minimum}, {"maximum", maximum}, {"default", default_value}};
}

Value boolean_default(bool value) { return Value{{"type", "boolean"}, {"default", value}}; }

// An object whose arbitrary keys each map to a string; custom_reading and overrides both use it.
Value string_map() { return Value{{"type", "object"}, {"additionalProperties", typed("string")}}; }

Value schemas() {
  Value schemas = Value::object();
  // Of the fourteen properties, only text is listed as required.
  schemas["TtsRequest"] = object_schema(
      {{"text", typed("string")},
       {"speed", number_range(0.5, 2.0, 1.0)},
       {"alpha", number_range(0.5, 3.0, 1.5)},
       {"max_chars", {{"type", "integer"}, {"minimum", 50}, {"maximum", 5000}, {"default", 300}}},
       {"fixed_pauses", boolean_default(false)},
       {"peak_normalize", boolean_default(false)},
       {"dialect", {{"type", "string"}, {"enum", Value::array({"north", "central", "south"})}, {"default", "north"}}},
       {"resolve_oov", boolean_default(true)},
       {"dictionary", {{"type", "string"}, {"description", "key = cách đọc"}}},
       {"custom_reading", string_map()},
       {"overrides", string_map()},
       {"karaoke", boolean_default(false)},
       {"visitor_id", typed("string")},
       {"source", {{"type", "string"}, {"enum", Value::array({"web", "space", "api"})}, {"default", "api"}}}},
      Value::array({"text"}));
  // karaoke refers to the Karaoke schema added next, and the required list names the three fields
  // outside the subtitle and karaoke extras.
  schemas["TtsResponse"] = object_schema({{"sample_rate", typed("integer")},
                                          {"duration_ms", typed("integer")},
                                          {"audio_base64", {{"type", "string"}, {"format", "byte"}}},
                                          {"karaoke", schema_ref("Karaoke")},
                                          {"srt", typed("string")},
                                          {"vtt", typed("string")},
                                          {"vtt_karaoke", typed("string")}},
                                         Value::array({"sample_rate", "duration_ms", "audio_base64"}));
  schemas["Karaoke"] = object_schema({{"duration_ms", typed("integer")},
                                      {"sample_rate", typed("integer")},
                                      {"units", array_of_objects()},
                                      {"lines", array_of_objects()}});
  schemas["ModelSummary"] = object_schema({{"id", typed("string")}, {"bundle_count", typed("integer")}},
                                          Value::array({"id", "bundle_count"}));
  schemas["ModelFile"] =
      object_schema({{"path", typed("string")}, {"size", typed("integer")}}, Value::array({"path", "size"}));
  // The type enum names four event kinds; only type is required, and every other field is
  // optional.
  schemas["StreamEvent"] = object_schema(
      {{"type", {{"type", "string"}, {"enum", Value::array({"units", "audio", "done", "error"})}}},
       {"units", array_of_objects()},
       {"sample_rate", typed("integer")},
       {"pcm_base64", {{"type", "string"}, {"format", "byte"}}},
       {"samples", typed("integer")},
       {"chunks", typed("integer")},
       {"cancelled", typed("boolean")},
       {"message", typed("string")}},
      Value::array({"type"}));
  // Built with the one-argument form, so Health lists no required properties.
  schemas["Health"] = object_schema({{"ok", typed("boolean")},
                                     {"sample_rate", typed("integer")},
                                     {"arch", typed("string")},
                                     {"vocab_version", typed("string")},
                                     {"vocab_hash", typed("string")},
                                     {"alpha", typed("number")},
                                     {"pause", typed("string")}});
  return schemas;
}

// The top-level keys are given here in openapi, info, servers, paths, components order, yet the
// test finds them in byte order in the text, so the output order does not follow this construction
// order.
Value document() {
  return Value{{"openapi", "3.1.0"},
               {"info",
                {{"title", "Orvane HTTP API"},
                 {"version", "0.3.5"},
                 {"description", "TTS local/remote; PCM stream NDJSON; catalog .oac/.obnd."}}},
               {"servers", Value::array({{{"url", "http://127.0.0.1:8000"}, {"description", "local"}}})},
               {"paths", paths()},
               {"components", {{"schemas", schemas()}}}};
}

}  // namespace

// Building and writing share one try block, so a throw from either the Value construction or the
// writer comes back as an error result instead of escaping.
Result<std::string> build_openapi_document() {
  try {
    json::Writer writer(json::Style::pretty);
    writer.value(document());
    return writer.take();
  } catch (const std::exception& e) {
    return fail(std::string("openapi JSON: ") + e.what());
  }
}

}  // namespace orvane::app
