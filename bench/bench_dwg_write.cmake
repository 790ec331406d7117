set(bench_dwg_write_DEPS cad_export cad_dwgdxf)
