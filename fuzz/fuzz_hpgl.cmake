set(fuzz_hpgl_DEPS cad_hpgl)
