set(bench_pick_DEPS cad_pictures)
