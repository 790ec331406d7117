set(fuzz_sab_DEPS cad_acis)
