// netip_oracle answers for Go's net/netip, one line in, one line out: each
// input line is a text in hex (any bytes); the answer is "ok " and
// Addr.String() for an IPv6 address, "v4" for an IPv4 one, "err" otherwise.
// A prefix line starts with "p " and answers ParsePrefix and Masked.
package main

import (
	"bufio"
	"encoding/hex"
	"net/netip"
	"os"
	"strings"
)

func main() {
	in := bufio.NewScanner(os.Stdin)
	in.Buffer(make([]byte, 1<<20), 1<<20)
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	for in.Scan() {
		line := in.Text()
		prefix := strings.HasPrefix(line, "p ")
		if prefix {
			line = line[2:]
		}
		raw, err := hex.DecodeString(line)
		if err != nil {
			out.WriteString("bad line\n")
			continue
		}
		if prefix {
			p, err := netip.ParsePrefix(string(raw))
			if err != nil {
				out.WriteString("err\n")
			} else {
				out.WriteString("ok " + p.String() + " " + p.Masked().String() + "\n")
			}
			continue
		}
		a, err := netip.ParseAddr(string(raw))
		switch {
		case err != nil:
			out.WriteString("err\n")
		case a.Is4():
			out.WriteString("v4\n")
		default:
			out.WriteString("ok " + a.String() + "\n")
		}
	}
}
