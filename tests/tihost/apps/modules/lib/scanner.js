exports.name = 'scanner';
exports.where = function where() {
  return __filename.slice(__dirname.length + 1) + ' in ' +
         __dirname.slice(__dirname.lastIndexOf('/') + 1) + ', id is its file: ' +
         (module.id === __filename);
};
