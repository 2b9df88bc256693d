// url_hosts.js FILE: reads one UTF-8 text a line, hex-encoded after a "t"
// (so that the empty text has a line too), and prints, a
// line each, how Node's URL parser takes "http://" + text + "/":
//   ipv4 A.B.C.D   the host is an IPv4 address
//   domain         the URL parses and its host is a name
//   failure        the URL does not parse
"use strict";
const fs = require("fs");

const lines = fs.readFileSync(process.argv[2], "latin1").split("\n");
const out = [];
for (const line of lines) {
  if (!line.startsWith("t")) continue;
  const text = Buffer.from(line.slice(1), "hex").toString("utf8");
  let host;
  try {
    host = new URL("http://" + text + "/").hostname;
  } catch (e) {
    out.push("failure");
    continue;
  }
  out.push(/^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$/.test(host) ? "ipv4 " + host : "domain");
}
process.stdout.write(out.join("\n") + "\n");
