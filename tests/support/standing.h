#pragma once

// What can stand at the name a file is written under, in a folder the user
// chose: the cases every writer of the user's files is tested over, and the
// checks of what each leaves there.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scripted_user.h"

namespace testsupport {

enum class Standing {
  Nothing,
  File,          // an older file of the user's
  LinkToFile,    // a link planted to a file elsewhere (a ~/.bashrc)
  DanglingLink,  // a link planted to a file not there yet (an autostart entry)
  Folder,        // a folder of that name: never written over
};

inline const std::vector<Standing>& everyStanding() {
  static const std::vector<Standing> all = {Standing::Nothing, Standing::File, Standing::LinkToFile,
                                            Standing::DanglingLink, Standing::Folder};
  return all;
}

inline const char* nameOf(Standing s) {
  switch (s) {
    case Standing::Nothing: return "nothing";
    case Standing::File: return "a file";
    case Standing::LinkToFile: return "a link to a file";
    case Standing::DanglingLink: return "a dangling link";
    case Standing::Folder: return "a folder";
  }
  return "?";
}

inline QByteArray contentsOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline mode_t modeOf(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// A thing planted at `path`, with what a link of it points to kept in
// `elsewhere` (a folder outside the one written into).
class Planted {
 public:
  static constexpr const char* kOld = "lo que estaba";
  // The permissions of the older file (which no umask of the tests gives):
  // a file written over it keeps them.
  static constexpr mode_t kOldMode = 0604;

  Planted(Standing kind, const QString& path, const QString& elsewhere)
      : kind_(kind), path_(path), pointed_(QDir(elsewhere).filePath(QFileInfo(path).fileName() + u".destino")) {
    QFile::remove(pointed_);
    switch (kind) {
      case Standing::Nothing: break;
      case Standing::File: write(path_); break;
      case Standing::LinkToFile: write(pointed_); link(); break;
      case Standing::DanglingLink: link(); break;
      case Standing::Folder: EXPECT_TRUE(QDir().mkpath(path_)); break;
    }
  }
  ~Planted() {
    if (kind_ == Standing::Folder) QDir(path_).removeRecursively();
    QFile::remove(path_);
    QFile::remove(pointed_);
  }
  Standing kind() const { return kind_; }
  // Something stands there, so the user is asked before it is replaced.
  bool asks() const { return kind_ != Standing::Nothing; }
  // Whether what stands there can be replaced by a file.
  bool replaceable() const { return kind_ != Standing::Folder; }

  // The name now holds a plain file (of exactly `bytes`, when given; with
  // `kept` as its permissions where it replaced the older file), and
  // nothing a link pointed to was created or changed.
  void expectReplaced(const std::optional<QByteArray>& bytes, mode_t kept = kOldMode) const {
    SCOPED_TRACE(nameOf(kind_));
    EXPECT_TRUE(S_ISREG(modeOf(path_))) << "a plain file, not a link";
    if (kind_ == Standing::File) {
      EXPECT_EQ(modeOf(path_) & 07777, kept) << "the permissions of the file it replaced";
    }
    if (bytes) {
      EXPECT_EQ(contentsOf(path_), *bytes);
    }
    expectElsewhereUntouched();
  }
  // The name holds what was planted, as it was.
  void expectUntouched() const {
    SCOPED_TRACE(nameOf(kind_));
    switch (kind_) {
      case Standing::Nothing: EXPECT_EQ(modeOf(path_), mode_t(0)); break;
      case Standing::File: EXPECT_EQ(contentsOf(path_), QByteArray(kOld)); break;
      case Standing::LinkToFile:
      case Standing::DanglingLink: EXPECT_TRUE(S_ISLNK(modeOf(path_))); break;
      case Standing::Folder: EXPECT_TRUE(S_ISDIR(modeOf(path_))); break;
    }
    expectElsewhereUntouched();
  }

 private:
  void write(const QString& at) {
    QFile f(at);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kOld);
    ASSERT_EQ(::fchmod(f.handle(), kOldMode), 0);
  }
  void link() {
    ASSERT_EQ(::symlink(QFile::encodeName(pointed_).constData(), QFile::encodeName(path_).constData()), 0);
  }
  void expectElsewhereUntouched() const {
    if (kind_ == Standing::LinkToFile) {
      EXPECT_EQ(contentsOf(pointed_), QByteArray(kOld)) << "written through the link";
    } else {
      EXPECT_FALSE(QFileInfo::exists(pointed_)) << "created through the link";
    }
  }

  Standing kind_;
  QString path_, pointed_;
};

// One write over what stands at the name, with the answer given to the
// replace question when it is asked.
struct Attempt {
  const Planted& planted;
  Answer answer;  // Yes, or the default (No) where something stands
  bool asks;      // the question comes: something stands there
  bool agreed;    // the write goes ahead: nothing stood there, or Yes
  bool written;   // and then it can replace what stood there
};

// Runs `write` over every thing that can stand at `path` (planted afresh
// each time), once with Yes and, where the question is asked, once with its
// default; then checks that the name holds a plain file (of `bytes`, when
// given) when it was written, or what stood there, untouched, when not.
template <class Write>
void overEveryStanding(const QString& path, const QString& elsewhere, const std::optional<QByteArray>& bytes,
                       Write write) {
  for (const Standing standing : everyStanding()) {
    for (const Answer answer : {Answer::Yes, Answer::Default}) {
      const Planted planted(standing, path, elsewhere);
      if (!planted.asks() && answer != Answer::Yes) continue;
      SCOPED_TRACE(std::string(nameOf(standing)) + (answer == Answer::Yes ? ", Yes" : ", the default No"));
      const bool agreed = !planted.asks() || answer == Answer::Yes;
      const Attempt attempt{planted, answer, planted.asks(), agreed, agreed && planted.replaceable()};
      write(attempt);
      if (attempt.written) planted.expectReplaced(bytes);
      else planted.expectUntouched();
      // Nothing else in the folder: no temporary file left.
      EXPECT_EQ(QDir(QFileInfo(path).absolutePath())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                attempt.written || standing != Standing::Nothing ? QStringList{QFileInfo(path).fileName()}
                                                                 : QStringList());
    }
  }
}

// A umask set for the scope of a test: what the user's new files get.
class UserUmask {
 public:
  explicit UserUmask(mode_t mask) : before_(::umask(mask)), mask_(mask) {}
  ~UserUmask() { ::umask(before_); }
  // The permissions a new file of the user's gets: a program is never
  // writable by the group or others.
  mode_t document() const { return 0666 & ~mask_; }
  mode_t program() const { return 0755 & ~mask_; }

 private:
  mode_t before_, mask_;
};

}  // namespace testsupport
