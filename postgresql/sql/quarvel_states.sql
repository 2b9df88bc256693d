-- The aggregates' serialized state: its bytes, its round trip, and every
-- way a state can be corrupt (an SQL error, never a crash).
CREATE EXTENSION IF NOT EXISTS quarvel;
SELECT setseed(0.75);

SELECT cidr_agg_state('{}');
SELECT cidr_agg_state('{10.0.0.0/24, 10.0.1.0/24, 255.255.255.255/32}');
SELECT cidr_agg_state('{0.0.0.0/0, NULL}');
SELECT cidr_agg_state_blocks('\x515641530100');
SELECT cidr_agg_state_blocks('\x51564153010104000000020a0000000a0001ffffffffffffffffff');
SELECT cidr_agg_state('{2001:db8::/32}');
SELECT cidr_agg_state('{::/0, 0.0.0.0/0, ::1/128}');

-- Corrupt states, one fault each.
SELECT cidr_agg_state_blocks('\x');
SELECT cidr_agg_state_blocks('\x5156415301');
SELECT cidr_agg_state_blocks('\x515641540100');
SELECT cidr_agg_state_blocks('\x515641530200');
SELECT cidr_agg_state_blocks('\x515641530108');
SELECT cidr_agg_state_blocks('\x515641530101');
SELECT cidr_agg_state_blocks('\x51564153010105000000010a0000000a0000ff');
SELECT cidr_agg_state_blocks('\x515641530101040000');
SELECT cidr_agg_state_blocks('\x5156415301010400000000');
SELECT cidr_agg_state_blocks('\x51564153010104000000010a000000');
SELECT cidr_agg_state_blocks('\x51564153010104000000010a0000010a000000');
SELECT cidr_agg_state_blocks('\x51564153010104000000020a0000000a0000ff0a0001000a0001ff');
SELECT cidr_agg_state_blocks('\x51564153010104000000020a0000000a0000ff0a0000ff0a0001ff');
SELECT cidr_agg_state_blocks('\x51564153010104000000020a0000000a0000ff09000000090000ff');
SELECT cidr_agg_state_blocks('\x51564153010104000000010a0000000a0000ff00');
SELECT cidr_agg_state_blocks('\x51564153010004000000010a0000000a0000ff');
SELECT cidr_agg_state_blocks('\x51564153010304000000010a0000000a0000ff');
SELECT cidr_agg_state_blocks('\x51564153010206000000010000000000000000000000000000000200000000000000000000000000000001');
-- Valid states with an IPv6 section.
SELECT cidr_agg_state_blocks('\x51564153010206000000010000000000000000000000000000000100000000000000000000000000000002');
SELECT cidr_agg_state_blocks('\x51564153010304000000010a0000000a0000ff06000000010000000000000000000000000000000100000000000000000000000000000001');

-- Every truncation of a valid state is refused, and the whole state reads back.
DO $$
DECLARE
  state bytea := cidr_agg_state('{10.0.0.0/24, 10.0.2.0/24, 192.168.0.0/16}');
  refused int := 0;
BEGIN
  FOR n IN 0 .. length(state) - 1 LOOP
    BEGIN
      PERFORM cidr_agg_state_blocks(substring(state FROM 1 FOR n));
    EXCEPTION WHEN invalid_binary_representation THEN
      refused := refused + 1;
    END;
  END LOOP;
  RAISE NOTICE '% of % truncations refused; whole: %', refused, length(state),
    cidr_agg_state_blocks(state);
END $$;

-- Random bytes, and valid states with one byte changed: each one either
-- reads as a set whose state is itself, or is refused with the state
-- error; nothing else happens.
DO $$
DECLARE
  state bytea;
  outcome text;
  read_back int := 0;
  refused int := 0;
  other int := 0;
BEGIN
  FOR i IN 1 .. 3000 LOOP
    IF i % 2 = 0 THEN
      state := cidr_agg_state(ARRAY(
        SELECT network(set_masklen('0.0.0.0'::inet + (random() * 4294967295)::bigint,
                                   (random() * 32)::int))
        FROM generate_series(1, (random() * 5)::int)
        UNION ALL
        SELECT network(set_masklen('2001:db8::'::inet + (random() * 9e18)::bigint,
                                   64 + (random() * 64)::int))
        FROM generate_series(1, (random() * 3)::int)));
      state := set_byte(state, (random() * (length(state) - 1))::int, (random() * 255)::int);
    ELSE
      state := '\x5156415301'::bytea || decode(substring(md5(random()::text) || md5(random()::text)
                                        FROM 1 FOR 2 * (random() * 40)::int), 'hex');
      IF random() < 0.5 THEN
        state := overlay(state PLACING '\x0104'::bytea FROM 6);
      END IF;
    END IF;
    BEGIN
      IF cidr_agg_state(cidr_agg_state_blocks(state)) = state THEN
        read_back := read_back + 1;
      ELSE
        other := other + 1;
        RAISE NOTICE 'read but not itself: %', state;
      END IF;
    EXCEPTION
      WHEN invalid_binary_representation THEN refused := refused + 1;
    END;
  END LOOP;
  RAISE NOTICE 'states: % read back, % refused, % other', read_back > 0, refused > 0, other;
END $$;
SELECT 'the server is still up' AS after_fuzzing;
