-- quarvel 0.1: aggregates and helpers over inet and cidr.
\echo Use "CREATE EXTENSION quarvel" to load this file. \quit

-- The aggregates' support functions. One state serves all three
-- aggregates: the union of the inputs so far.
CREATE FUNCTION quarvel_agg_trans(internal, inet) RETURNS internal
  AS 'MODULE_PATHNAME' LANGUAGE C IMMUTABLE PARALLEL SAFE;
CREATE FUNCTION quarvel_agg_combine(internal, internal) RETURNS internal
  AS 'MODULE_PATHNAME' LANGUAGE C IMMUTABLE PARALLEL SAFE;
CREATE FUNCTION quarvel_agg_serialize(internal) RETURNS bytea
  AS 'MODULE_PATHNAME' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION quarvel_agg_deserialize(bytea, internal) RETURNS internal
  AS 'MODULE_PATHNAME' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION quarvel_collapse_final(internal) RETURNS cidr[]
  AS 'MODULE_PATHNAME' LANGUAGE C IMMUTABLE PARALLEL SAFE;
CREATE FUNCTION quarvel_summary_final(internal) RETURNS cidr
  AS 'MODULE_PATHNAME' LANGUAGE C IMMUTABLE PARALLEL SAFE;
CREATE FUNCTION quarvel_count_final(internal) RETURNS numeric
  AS 'MODULE_PATHNAME' LANGUAGE C IMMUTABLE PARALLEL SAFE;

-- cidr_collapse_agg returns the fewest blocks covering the union of the
-- inputs, IPv4 first, ascending. An inet stands for its network.
CREATE AGGREGATE cidr_collapse_agg(inet) (
  SFUNC = quarvel_agg_trans, STYPE = internal, FINALFUNC = quarvel_collapse_final,
  COMBINEFUNC = quarvel_agg_combine, SERIALFUNC = quarvel_agg_serialize,
  DESERIALFUNC = quarvel_agg_deserialize, SSPACE = 128, PARALLEL = SAFE);

-- cidr_summary_agg returns the smallest block covering every input (the
-- summary route); the inputs must be of one family.
CREATE AGGREGATE cidr_summary_agg(inet) (
  SFUNC = quarvel_agg_trans, STYPE = internal, FINALFUNC = quarvel_summary_final,
  COMBINEFUNC = quarvel_agg_combine, SERIALFUNC = quarvel_agg_serialize,
  DESERIALFUNC = quarvel_agg_deserialize, SSPACE = 128, PARALLEL = SAFE);

-- address_count_agg returns the number of distinct addresses of the union.
CREATE AGGREGATE address_count_agg(inet) (
  SFUNC = quarvel_agg_trans, STYPE = internal, FINALFUNC = quarvel_count_final,
  COMBINEFUNC = quarvel_agg_combine, SERIALFUNC = quarvel_agg_serialize,
  DESERIALFUNC = quarvel_agg_deserialize, SSPACE = 128, PARALLEL = SAFE);

-- cidr_split returns the blocks of the given length inside a block.
CREATE FUNCTION cidr_split(cidr, integer) RETURNS SETOF cidr
  AS 'MODULE_PATHNAME', 'quarvel_cidr_split' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE ROWS 256;

-- inet_range_to_cidrs returns the fewest blocks holding exactly the
-- addresses from the first to the last (their masks are ignored).
CREATE FUNCTION inet_range_to_cidrs(inet, inet) RETURNS SETOF cidr
  AS 'MODULE_PATHNAME', 'quarvel_range_to_cidrs' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE ROWS 8;

-- cidr_array_except returns the fewest blocks holding the addresses of the
-- first array's blocks that are in none of the second's; NULL elements are
-- skipped.
CREATE FUNCTION cidr_array_except(cidr[], cidr[]) RETURNS cidr[]
  AS 'MODULE_PATHNAME', 'quarvel_cidr_array_except' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- inet_address_space returns the name of the address's space in the IANA
-- special-purpose registry, 'Multicast', or 'Global unicast'.
CREATE FUNCTION inet_address_space(inet) RETURNS text
  AS 'MODULE_PATHNAME', 'quarvel_address_space' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- inet_is_global returns whether the registry calls the address globally reachable.
CREATE FUNCTION inet_is_global(inet) RETURNS boolean
  AS 'MODULE_PATHNAME', 'quarvel_is_global' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- cidr_agg_state returns the aggregates' serialized state holding the
-- blocks, and cidr_agg_state_blocks the fewest blocks a serialized state
-- holds: how another engine makes and reads the partial states.
CREATE FUNCTION cidr_agg_state(cidr[]) RETURNS bytea
  AS 'MODULE_PATHNAME', 'quarvel_agg_state' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION cidr_agg_state_blocks(bytea) RETURNS cidr[]
  AS 'MODULE_PATHNAME', 'quarvel_agg_state_blocks' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
