// A unit with no code, so that a layer library is never empty while its folders fill up.
