set(fuzz_oleframe_DEPS cad_model)
