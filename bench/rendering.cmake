# The processor time of the real main window with a song playing and the songs tab, the lyrics
# panel or the album detail on screen, for the renderer the app chooses and for Qt's OpenGL
# renderer (under Xvfb, whose OpenGL is a software rasterizer).
quavermill_add_benchmark(bench_rendering SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_rendering.cpp ${CMAKE_CURRENT_LIST_DIR}/BenchPlayer.h
  ${CMAKE_CURRENT_LIST_DIR}/BenchSupport.h ${CMAKE_CURRENT_LIST_DIR}/BenchViews.h ${CMAKE_CURRENT_LIST_DIR}/SilentPlayback.h
  LIBS quavermill_app quavermill_appplugin quavermill_ui quavermill_uiplugin quavermill_playback quavermill_library
  quavermill_statistics quavermill_audiofixtures Qt6::Quick Qt6::Test)
