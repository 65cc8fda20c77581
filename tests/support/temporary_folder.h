// A temporary folder whose own path holds bytes that are not UTF-8, a space and Japanese, as
// a learner's folder named on an older system or in another locale may: the program must
// reach every file in it without spelling that path as text. It is removed with everything
// in it at the end.
#pragma once

#include <QByteArray>
#include <QString>

namespace testing_support {

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    bool isValid() const { return fd_ >= 0; }
    // A name of the same folder that is valid text (through the descriptor this holds), for
    // the test's own reads and writes and for a child's working directory.
    QString path() const;
    QString filePath(const QString& relative) const { return path() + u'/' + relative; }
    // The folder's path as the system knows it.
    const QByteArray& systemPath() const { return systemPath_; }
    // How the program names the folder in its messages: its path as the system's text.
    QString shownPath() const;

private:
    QByteArray systemPath_;
    int fd_ = -1;
};

} // namespace testing_support
