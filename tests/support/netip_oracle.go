// netip_oracle answers for Go's net/netip, one line in, one line out: each
// input line is a text in hex (any bytes); the answer is "ok " and
// Addr.String() for an IPv6 address, "v4" for an IPv4 one, "err" otherwise.
// A prefix line starts with "p " and answers ParsePrefix and Masked.
// A line "c PREFIX ADDR" answers Prefix.Contains and "o PREFIX PREFIX"
// Prefix.Overlaps, each as "1" or "0" ("err" for a text Go refuses).
package main

import (
	"bufio"
	"encoding/hex"
	"net/netip"
	"os"
	"strings"
)

// pair answers a "c" or "o" line: two hex texts after the tag.
func pair(tag string, fields []string) string {
	if len(fields) != 2 {
		return "bad line"
	}
	var texts [2]string
	for i, f := range fields {
		raw, err := hex.DecodeString(f)
		if err != nil {
			return "bad line"
		}
		texts[i] = string(raw)
	}
	p, err := netip.ParsePrefix(texts[0])
	if err != nil {
		return "err"
	}
	var yes bool
	if tag == "c" {
		a, err := netip.ParseAddr(texts[1])
		if err != nil {
			return "err"
		}
		yes = p.Contains(a)
	} else {
		q, err := netip.ParsePrefix(texts[1])
		if err != nil {
			return "err"
		}
		yes = p.Overlaps(q)
	}
	if yes {
		return "1"
	}
	return "0"
}

func main() {
	in := bufio.NewScanner(os.Stdin)
	in.Buffer(make([]byte, 1<<20), 1<<20)
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	for in.Scan() {
		line := in.Text()
		if strings.HasPrefix(line, "c ") || strings.HasPrefix(line, "o ") {
			out.WriteString(pair(line[:1], strings.Fields(line[2:])) + "\n")
			continue
		}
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
