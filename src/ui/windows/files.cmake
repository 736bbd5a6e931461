# The auxiliary windows' views and their C++ helpers (paths relative to src/ui).
set(QUAVERMILL_WINDOWS_QML_FILES
  windows/SettingsView.qml
  windows/SettingSection.qml
  windows/StatCard.qml
  windows/LanguageMenu.qml
  windows/MusicFolderRow.qml
  windows/LibraryRefreshButton.qml
  windows/LibraryFiguresRow.qml
  windows/SongContextMenu.qml
  windows/SongMenuItem.qml
  windows/SongMenuBackground.qml
  windows/SongInfoWindow.qml
  windows/SongInfoView.qml
  windows/InfoSection.qml
  windows/InfoRow.qml
  windows/AboutView.qml
  windows/SocialMediaRow.qml
  windows/LaboratoryView.qml
  windows/ConfirmationDialog.qml
  windows/DialogButton.qml
  windows/LogViewerView.qml
)

set(QUAVERMILL_WINDOWS_SOURCES
  windows/IntegerFormat.cpp windows/IntegerFormat.h
  windows/LastScanTime.cpp windows/LastScanTime.h
  windows/LibraryRefreshState.cpp windows/LibraryRefreshState.h
  windows/RelativeTimeText.cpp windows/RelativeTimeText.h
  windows/LanguageListModel.cpp windows/LanguageListModel.h
  windows/SettingsViewModel.cpp windows/SettingsViewModel.h
  windows/FileManagerReveal.cpp windows/FileManagerReveal.h
  windows/SongContextMenuModel.cpp windows/SongContextMenuModel.h
  windows/SongFileDetails.cpp windows/SongFileDetails.h
  windows/SongInfoViewModel.cpp windows/SongInfoViewModel.h
  windows/SongInfoWindowManager.cpp windows/SongInfoWindowManager.h
  windows/AboutViewModel.cpp windows/AboutViewModel.h
  windows/LabManager.cpp windows/LabManager.h
  windows/LaboratoryViewModel.cpp windows/LaboratoryViewModel.h
  windows/LogViewerModel.cpp windows/LogViewerModel.h
)

# The settings screen's icons join the main window's icon folder (see windows_icons.qrc).
qt_add_resources(QUAVERMILL_WINDOWS_SOURCES windows/icons/windows_icons.qrc)
