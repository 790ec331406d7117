set(bench_snap_DEPS ravlin_engine cad_pictures Qt6::Widgets)
