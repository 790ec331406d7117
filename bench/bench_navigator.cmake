set(bench_navigator_DEPS ravlin_engine cad_pictures Qt6::Widgets)
