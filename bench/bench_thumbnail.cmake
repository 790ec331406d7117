set(bench_thumbnail_DEPS ravlin_engine Qt6::Widgets)
