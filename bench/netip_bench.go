// netip_bench times Go's netip.ParseAddr and Addr.String on the texts given
// one a line on standard input, for ipv6_bench's Go column: it prints the
// nanoseconds per text of each, on one line.
package main

import (
	"bufio"
	"fmt"
	"net/netip"
	"os"
	"testing"
)

func main() {
	var texts []string
	in := bufio.NewScanner(os.Stdin)
	for in.Scan() {
		texts = append(texts, in.Text())
	}
	addrs := make([]netip.Addr, len(texts))
	for i, t := range texts {
		a, err := netip.ParseAddr(t)
		if err != nil {
			fmt.Fprintln(os.Stderr, "refused:", t)
			os.Exit(1)
		}
		addrs[i] = a
	}
	var sink netip.Addr
	parse := testing.Benchmark(func(b *testing.B) {
		for i := 0; i < b.N; i++ {
			sink, _ = netip.ParseAddr(texts[i%len(texts)])
		}
	})
	var length int
	format := testing.Benchmark(func(b *testing.B) {
		for i := 0; i < b.N; i++ {
			length += len(addrs[i%len(addrs)].String())
		}
	})
	_ = sink
	fmt.Printf("%f %f\n", float64(parse.T.Nanoseconds())/float64(parse.N),
		float64(format.T.Nanoseconds())/float64(format.N))
}
