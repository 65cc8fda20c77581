// One running program per data folder.
//
// The first copy locks the folder itself (flock on the folder, so no file is left behind,
// and a killed copy's lock ends with it) for its whole life and listens on a local socket
// named after the folder's device and inode, whatever path leads to it; a folder it may
// save in but not read, which takes no lock, is held by that socket alone. A later start on the
// same folder asks the running copy, over that socket, to bring its window to the front, and ends.
#pragma once

#include "storage/file_reader.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace tk {

class DataFolderClaim : public QObject {
public:
    enum class Outcome {
        Ours,       // no other copy runs on the folder: this one goes on
        HandedOver, // the running copy came to the front: this one ends
        Unreachable // another copy holds the folder and did not answer in time
    };

    // Claims `folder`, or, when another copy holds it, asks that copy to come to the front
    // and waits at most `patience` for its answer. Blocks; call it before any window shows.
    explicit DataFolderClaim(const files::Folder& folder,
                             std::chrono::milliseconds patience = std::chrono::seconds(3));
    ~DataFolderClaim() override;
    DataFolderClaim(const DataFolderClaim&) = delete;
    DataFolderClaim& operator=(const DataFolderClaim&) = delete;

    Outcome outcome() const { return outcome_; }

    // While the claim is ours: what a later start on the folder asks for. It runs in the
    // event loop, before that start is answered; until it is set, later starts wait.
    void onAskedToFront(std::function<void()> bringToFront);

private:
    void answerLaterStart();

    Outcome outcome_ = Outcome::Ours;
    int lockFd_ = -1;
    int listenFd_ = -1;
    QSocketNotifier* listener_ = nullptr;
    std::function<void()> bringToFront_;
};

} // namespace tk
