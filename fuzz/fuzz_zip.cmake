set(fuzz_zip_DEPS cad_base)
