set(fuzz_sat_DEPS cad_model)
