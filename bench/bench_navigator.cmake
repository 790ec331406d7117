if(QEL_BUILD_GUI)
  set(bench_navigator_DEPS ravlin_engine Qt6::Widgets)
endif()
