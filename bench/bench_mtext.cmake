set(bench_mtext_DEPS cad_model)
