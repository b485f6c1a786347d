// The translation unit that the suites' shared precompiled header is built with.
