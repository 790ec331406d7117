set(fuzz_shx_DEPS cad_base)
