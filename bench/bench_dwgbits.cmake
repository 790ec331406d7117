set(bench_dwgbits_DEPS cad_dwgdxf)
