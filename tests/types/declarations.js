// Reads what the TypeScript declarations give an app, for comparison with
// the live objects in ti-host (check_types.cmake). Run by node with the
// TypeScript compiler that tsc belongs to:
//   node declarations.js <typescript.js> <declaration file> members|values
// members  "<object> <kind> <name>" for the module object and a data capture
//          view, as live-members.js lists them: the kind is "method" for a
//          member declared as a method, "property" for one declared as a
//          property
// values   "<member> <slot> <typeof>|..." for the module object: the typeof
//          names (with "null" for null) that the declared type allows for a
//          property's value ("value"), a method's result ("result") and the
//          value its callback is called with ("callback"), as
//          live-values.js reports them
// One line each, sorted. The declarations are first compiled on their own
// under --strict; any diagnostic fails.
"use strict";
const [typescriptModule, declarationFile, mode] = process.argv.slice(2);
const ts = require(typescriptModule);
const moduleId = "com.velmora.ti.datacapture.core";

function fail(text) {
  process.stderr.write(text + "\n");
  process.exit(1);
}

const program = ts.createProgram([declarationFile], { strict: true, noEmit: true, types: [] });
const diagnostics = ts.getPreEmitDiagnostics(program);
if (diagnostics.length > 0) {
  fail(ts.formatDiagnostics(diagnostics, {
    getCanonicalFileName: (name) => name,
    getCurrentDirectory: () => process.cwd(),
    getNewLine: () => "\n",
  }));
}
const checker = program.getTypeChecker();
const ambient = checker.getAmbientModules().find((symbol) => symbol.name === `"${moduleId}"`);
if (!ambient) fail(`${declarationFile} declares no module "${moduleId}"`);
// What require() returns: the module's `export =`.
const exported = checker.resolveExternalModuleSymbol(ambient);
const moduleType = checker.getTypeOfSymbolAtLocation(exported, exported.valueDeclaration);
const typeOf = (symbol) => checker.getTypeOfSymbolAtLocation(symbol, symbol.valueDeclaration);
const isMethod = (symbol) => symbol.valueDeclaration !== undefined && ts.isMethodSignature(symbol.valueDeclaration);

function members(label, type) {
  return checker.getPropertiesOfType(type).map(
      (property) => `${label} ${isMethod(property) ? "method" : "property"} ${property.name}`);
}

// The typeof names a value of `type` may have.
function typeofNames(type) {
  const names = new Set();
  for (const part of type.isUnion() ? type.types : [type]) {
    const flags = part.flags;
    if (flags & ts.TypeFlags.Null) names.add("null");
    else if (flags & (ts.TypeFlags.Undefined | ts.TypeFlags.Void)) names.add("undefined");
    else if (flags & ts.TypeFlags.StringLike) names.add("string");
    else if (flags & ts.TypeFlags.NumberLike) names.add("number");
    else if (flags & ts.TypeFlags.BooleanLike) names.add("boolean");
    else if (part.getCallSignatures().length > 0 || part.getConstructSignatures().length > 0) names.add("function");
    else if (flags & ts.TypeFlags.Object) names.add("object");
    else fail(`no typeof name for the declared type ${checker.typeToString(part)}`);
  }
  return [...names].sort().join("|");
}

function values() {
  const lines = [];
  for (const property of checker.getPropertiesOfType(moduleType)) {
    const type = typeOf(property);
    if (!isMethod(property)) {
      lines.push(`${property.name} value ${typeofNames(type)}`);
      continue;
    }
    const signature = type.getCallSignatures()[0];
    lines.push(`${property.name} result ${typeofNames(signature.getReturnType())}`);
    // A parameter that takes a function (or null) is the callback; what it
    // is called with is that function's first parameter.
    for (const parameter of signature.getParameters()) {
      const parameterType = checker.getNonNullableType(typeOf(parameter));
      const callbacks = parameterType.getCallSignatures();
      if (callbacks.length > 0 && callbacks[0].getParameters().length > 0) {
        lines.push(`${property.name} callback ${typeofNames(typeOf(callbacks[0].getParameters()[0]))}`);
      }
    }
  }
  return lines;
}

let lines;
if (mode === "members") {
  lines = members("module", moduleType);
  const viewClass = moduleType.getProperty("TitaniumDataCaptureView");
  const constructors = viewClass ? typeOf(viewClass).getConstructSignatures() : [];
  if (constructors.length > 0) lines.push(...members("view", constructors[0].getReturnType()));
} else if (mode === "values") {
  lines = values();
} else {
  fail(`the mode must be members or values, not '${mode}'`);
}
lines.sort();
process.stdout.write(lines.map((line) => line + "\n").join(""));
