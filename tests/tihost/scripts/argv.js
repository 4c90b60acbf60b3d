console.log("argv " + JSON.stringify(ti.argv));
