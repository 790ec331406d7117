set(fuzz_ttfname_DEPS cad_base)
