set(fuzz_mtext_DEPS cad_base)
