set(fuzz_cgm_DEPS cad_cgm)
