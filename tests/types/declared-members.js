// Lists what the TypeScript declarations give an app on the module object and
// on a data capture view, in the format of live-members.js: "<object> <kind>
// <name>", sorted, where the kind is "method" for a member declared as a
// method and "property" for one declared as a property. Run by node with the
// TypeScript compiler that tsc belongs to:
//   node declared-members.js <typescript.js> <declaration file>
// The declarations are first compiled on their own under --strict; any
// diagnostic fails.
"use strict";
const [typescriptModule, declarationFile] = process.argv.slice(2);
const ts = require(typescriptModule);
const moduleId = "com.velmora.ti.datacapture.core";

const program = ts.createProgram([declarationFile], { strict: true, noEmit: true, types: [] });
const diagnostics = ts.getPreEmitDiagnostics(program);
if (diagnostics.length > 0) {
  const host = {
    getCanonicalFileName: (name) => name,
    getCurrentDirectory: () => process.cwd(),
    getNewLine: () => "\n",
  };
  process.stderr.write(ts.formatDiagnostics(diagnostics, host));
  process.exit(1);
}
const checker = program.getTypeChecker();
const ambient = checker.getAmbientModules().find((symbol) => symbol.name === `"${moduleId}"`);
if (!ambient) {
  process.stderr.write(`${declarationFile} declares no module "${moduleId}"\n`);
  process.exit(1);
}
// What require() returns: the module's `export =`.
const exported = checker.resolveExternalModuleSymbol(ambient);
const moduleType = checker.getTypeOfSymbolAtLocation(exported, exported.valueDeclaration);

function members(label, type) {
  return checker.getPropertiesOfType(type).map((property) => {
    const declaration = property.valueDeclaration;
    const kind = declaration && ts.isMethodSignature(declaration) ? "method" : "property";
    return `${label} ${kind} ${property.name}`;
  });
}

const lines = members("module", moduleType);
const viewClass = moduleType.getProperty("TitaniumDataCaptureView");
if (viewClass) {
  const constructors = checker
      .getTypeOfSymbolAtLocation(viewClass, viewClass.valueDeclaration)
      .getConstructSignatures();
  if (constructors.length > 0) {
    lines.push(...members("view", constructors[0].getReturnType()));
  }
}
lines.sort();
process.stdout.write(lines.map((line) => line + "\n").join(""));
