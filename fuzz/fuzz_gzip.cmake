set(fuzz_gzip_DEPS cad_base)
