// Stands in for GMP's header in the check that the value API's headers
// compile without it: any include of GMP from them fails here.
#error "a value API header included gmpxx.h"
