require("ti.map");
