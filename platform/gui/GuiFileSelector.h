// CFileSelector: runs the system's file dialog described by a VST file-select record.
//
//   CFileSelector selector(frame);          // frame may be null (no owner window)
//   long chosen = selector.run(&record);    // 1 chosen, 0 cancelled or refused
//
// record.command: kVstFileLoad, kVstFileSave, kVstMultipleFilesLoad (one file is
// returned), kVstDirectorySelect. The file types' names and DOS extensions become the
// dialog's filters; title and initialPath are used as given. The chosen path is copied
// into record.returnPath (which the caller provides, with sizeReturnPath bytes; a null
// returnPath or a path that does not fit refuses); nbReturnPath becomes 1.
// The dialog itself is os::dialogs() (headless runs answer from os::HeadlessDialogs).
#pragma once

#include "platform/vst/VstAbi.h"

class CFrame;

class CFileSelector
{
public:
    explicit CFileSelector(CFrame* frame = nullptr) : frame(frame) {}
    long run(VstFileSelect* vstFileSelect);

private:
    CFrame* frame;
};
