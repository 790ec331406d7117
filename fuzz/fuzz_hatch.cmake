set(fuzz_hatch_DEPS cad_model)
