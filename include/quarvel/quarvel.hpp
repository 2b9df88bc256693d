// quarvel/quarvel.hpp: the whole library in one include.
//
// Bit strings (binary.hpp), addresses and masks (ip.hpp) and the network
// calculations (network.hpp) of the text API; addresses as 32-bit values
// (ipv4.hpp), CIDR blocks and intervals (prefix.hpp), address sets
// (set.hpp) and the special-purpose registry (registry.hpp).
#pragma once

#include <quarvel/address.hpp>
#include <quarvel/binary.hpp>
#include <quarvel/error.hpp>
#include <quarvel/ip.hpp>
#include <quarvel/ipv4.hpp>
#include <quarvel/ipv6.hpp>
#include <quarvel/mask.hpp>
#include <quarvel/network.hpp>
#include <quarvel/prefix.hpp>
#include <quarvel/registry.hpp>
#include <quarvel/set.hpp>
