# The settings screen: its decisions in C++, and the screen itself loaded offscreen on real stores.
quavermill_add_test(tst_settings_logic SOURCES tst_settings_logic.cpp LIBS quavermill_ui)
quavermill_add_test(tst_settings_screen SOURCES tst_settings_screen.cpp
  LIBS quavermill_ui quavermill_uiplugin quavermill_audiofixtures)
