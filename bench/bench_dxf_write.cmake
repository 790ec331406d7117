set(bench_dxf_write_DEPS cad_export cad_dwgdxf)
