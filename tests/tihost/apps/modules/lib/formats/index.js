module.exports = { names: ['qr', 'ean13'] };
