/*
 * Reads the compiler's answer to a compile request line by line and reports it to the console, the
 * build log or the IDE. ParseReply splits a line at its tabs and classifies it; AnswerReader then
 * loops over the replies until success, an error or a broken answer ends it. Warnings and errors
 * open a block of further lines that runs to OUTPUT COMPLETE and has to be read to that point, or
 * its remaining lines would be taken for new replies. The target supplies the paths and the
 * previous line count, and receives the new count.
 */
#include "replies.h"

#include "buildtext.h"
#include "catalog.h"
#include "compiletarget.h"
#include "utilities.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace tw::ide {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

// A missing field reads as an empty string, which is no number, so it gives the fallback just like
// malformed text.
int Reply::number(int index, int fallback) const {
  bool ok = false;
  const int n = fields.value(index).trimmed().toInt(&ok);
  return ok ? n : fallback;
}

// Cuts the raw line after its first tab, so a message that contains tabs itself stays whole.
QString Reply::rest() const {
  const qsizetype tab = line.indexOf('\t');
  return tab < 0 ? QString() : line.mid(tab + 1);
}

// Decides the kind from the first word and the number of fields. A line that fits nothing keeps
// the kind a new Reply starts with.
Reply ParseReply(const QString& line) {
  Reply r;
  r.line = line;
  r.fields = line.split('\t');
  const QString& word = r.fields.front();
  const QString second = r.fields.value(1);
  // READY and SUCCESS count only when they stand alone, the other words only with a field after
  // them. ERROR with SYNTAX but no third field is a plain Error, as the line number is missing.
  if (r.fields.size() > 1) {
    if (word == u"STARTING") r.kind = ReplyKind::Starting;
    else if (word == u"ERROR") r.kind = second == u"SUBSYSTEM" && r.fields.size() > 2 ? ReplyKind::SubsystemError
                                        : second == u"SYNTAX" && r.fields.size() > 2  ? ReplyKind::SyntaxError
                                                                                      : ReplyKind::Error;
    else if (word == u"PROGRESS") r.kind = ReplyKind::Progress;
    else if (word == u"WARNING") r.kind = ReplyKind::Warning;
    else if (word == u"MESSAGE") r.kind = ReplyKind::Message;
    else if (word == u"INCLUDEFILE") r.kind = ReplyKind::IncludeFile;
    else if (word == u"MACRO") r.kind = second == u"COMPLETE" && r.fields.size() == 2 ? ReplyKind::MacroComplete
                                                                                      : ReplyKind::Macro;
    else if (word == u"OUTPUT" && second == u"COMPLETE" && r.fields.size() == 2) r.kind = ReplyKind::OutputComplete;
  } else if (word == u"READY") {
    r.kind = ReplyKind::Ready;
  } else if (word == u"SUCCESS") {
    r.kind = ReplyKind::Success;
  }
  return r;
}

namespace {

// One answer being read; every message goes through `out` by its mode.
class AnswerReader {
 public:
  // The previous compile's line count is saved as the progress mark now, because LINES replies
  // overwrite it in the target.
  AnswerReader(ReplySource& source, CompileTarget& target, CompileOutput& out)
      : source_(source), target_(target), out_(out), mode_(out.mode()), mark_(target.LineCount) {}

  // Warnings and progress keep the loop going; success and errors end it. A source that ends
  // early, or a reply that has no place here, counts as a crash of the compiler.
  CompileEnd run() {
    for (;;) {
      QString line;
      switch (source_.next(line)) {
        case ReplySource::Next::Ended: return CompileEnd::Crashed;
        case ReplySource::Next::Aborted: return CompileEnd::Aborted;
        case ReplySource::Next::Line: break;
      }
      const Reply r = ParseReply(line);
      if (r.kind == ReplyKind::Progress) progress(r);
      else if (r.kind == ReplyKind::Warning) {
        if (const auto end = warning(r)) return *end;
      } else if (r.kind == ReplyKind::Success) {
        success();
        return CompileEnd::Success;
      } else if (r.kind == ReplyKind::SyntaxError) {
        return syntaxError(r);
      } else if (r.kind == ReplyKind::Error) {
        return otherError(r);
      } else {
        return CompileEnd::Crashed;
      }
    }
  }

 private:
  bool console() const { return mode_ == CompileOutput::Mode::Console; }
  bool buildLog() const { return mode_ == CompileOutput::Mode::BuildLog; }
  bool ide() const { return mode_ == CompileOutput::Mode::Ide; }

  // Build mode prints unless quiet, the build log logs, the IDE calls `ideStep`.
  template <typename F>
  void route(const QString& text, F ideStep) {
    if (console()) {
      if (!out_.quiet()) out_.printLine(text);
    } else if (buildLog()) {
      out_.addBuildLogLine(text, -1);
    } else {
      ideStep();
    }
  }

  void progress(const Reply& r) {
    const QString kind = r.field(1);
    if (kind == u"CREATINGAPP") {
      const QString p = r.field(2);
      const QString creating = Language("App", "Creating");
      const QString text = creating + ": " + p + " %";
      route(text, [&] {
        // The percentage arrives repeatedly, so the window gets its line only at 20, while the
        // status text follows each reply.
        if (p.trimmed() == u"20") out_.addCompilerWindowLine(creating + "...");
        out_.setCompilerStatus(text);
      });
    } else if (kind == u"DEPLOYINGAPP") {
      const QString text = Language("App", "Deploying");
      route(text, [&] {
        out_.addCompilerWindowLine(text);
        out_.setCompilerStatus(text);
      });
    } else if (kind == u"CORDOVALINE") {
      const QString text = r.fields.mid(2).join('\t').trimmed();
      if (!text.isEmpty()) route(text, [&] { out_.addCompilerWindowLine(text); });
    } else if (kind == u"LINES") {
      const int n = r.number(2, 0);
      if (ide()) {
        out_.setCompilerStatus(CompilerText("Compiling") + "  (" + QString::number(n) + " " + CompilerText("Lines") + ")");
        // Progress runs from 0 to 1000 against the previous count: 500 lines of an earlier 2000
        // give 250, and reaching the mark gives 1000. The product is taken in 64 bits because an
        // int would overflow beyond about 2.1 million lines. Without an earlier count there is no
        // progress to show.
        if (mark_ != 0) out_.setCompilerProgress(n >= mark_ ? 1000 : int(std::int64_t(n) * 1000 / mark_));
      }
      // Kept in all modes, as the last count is the mark for the next compile.
      target_.LineCount = n;
    } else if (kind == u"INCLUDES") {
      // Joins the remaining fields again, so a tab in the name doesn't cut it off.
      QString name = r.fields.mid(2).join('\t');
      if (!target_.FileName.isEmpty()) name = CreateRelativePath(FolderOf(target_.FileName), name);
      const QString text = CompilerText("Including") + ": " + name;
      route(text, [&] { out_.addCompilerWindowLine(text); });
    }
  }

  // Reads the lines of a block up to OUTPUT COMPLETE; false when the answer stops first.
  template <typename F>
  std::optional<CompileEnd> blockLines(F each) {
    // An empty result means the block was read to its end. A value is the reason the answer
    // stopped, and the caller has to pass it on.
    for (;;) {
      QString line;
      switch (source_.next(line)) {
        case ReplySource::Next::Ended: return CompileEnd::Crashed;
        case ReplySource::Next::Aborted: return CompileEnd::Aborted;
        case ReplySource::Next::Line: break;
      }
      const Reply r = ParseReply(line);
      if (r.kind == ReplyKind::OutputComplete) return std::nullopt;
      if (const auto end = each(r)) return end;
    }
  }

  // Collects the block before reporting anything. The line number comes from the head and the file
  // from the target, unless an INCLUDEFILE reply in the block replaces both.
  std::optional<CompileEnd> warning(const Reply& head) {
    int line = head.number(1, 0);
    QString file = target_.FileName;
    QString message;
    if (const auto end = blockLines([&](const Reply& r) -> std::optional<CompileEnd> {
          if (r.kind == ReplyKind::Message) message = r.rest();
          else if (r.kind == ReplyKind::IncludeFile) {
            file = ResolvePath(FolderOf(target_.FileName), r.field(1));
            line = r.number(2, 0);
          }
          return std::nullopt;
        }))
      return end;
    // The plain comparison comes first; IsSamePath then catches different spellings of one path.
    // Only a warning from another file gets a line naming that file.
    const bool otherFile = file != target_.FileName && !IsSamePath(file, target_.FileName);
    const QString relative = CreateRelativePath(FolderOf(target_.FileName), file);
    const QString fileLine = Language("Misc", "File") + ": " + relative;
    const QString text = CompilerText("ErrorLine") + " " + QString::number(line) + ": " + CompilerText("Warning") + ": " + message;
    if (!ide()) {
      // The index ties the log lines below to this warning; with a second line for the file, both
      // carry the same one.
      const int index = out_.addBuildWarning(file, line, 1);
      for (const QString& t : otherFile ? QStringList{fileLine, text} : QStringList{text}) {
        if (console()) {
          if (!out_.quiet()) out_.printLine(t);
        } else {
          out_.addBuildLogLine(t, index);
        }
      }
    } else {
      out_.addCompilerWarning({file, relative, line, message});
      if (otherFile) out_.addErrorLogLine(CompilerText("LogCompiler") + " " + fileLine);
      out_.addErrorLogLine(CompilerText("LogCompiler") + " " + text);
    }
    ++warnings_;
    return std::nullopt;
  }

  // The console has no compiler window to close. The total is reported only after at least one
  // warning, and only the IDE opens the warnings window.
  void success() {
    if (!console()) out_.closeCompilerWindow();
    if (warnings_ < 1) return;
    const QString text = LanguagePattern("Compiler", "WarningTotals", "%warnings%", QString::number(warnings_));
    if (buildLog()) out_.addBuildLogLine(text, -1);
    else if (console()) {
      if (!out_.quiet()) out_.printLine(text);
    } else {
      out_.addErrorLogLine(text);
      out_.openWarningsWindow();
    }
  }

  // Reads the whole block first, then works out the place of the error and reports it. A line of
  // -1 means that the error has no place.
  CompileEnd syntaxError(const Reply& head) {
    int errorLine = head.number(2, -1);
    QString includeFile;
    int includeLine = -1;
    QString message;
    bool macro = false;
    int macroLine = 0;
    QStringList macroLines;
    // A macro's expansion is taken whole: a line "MACRO COMPLETE" ends it only once the
    // announced count of lines has arrived.
    int macroCount = -1;
    bool ended = false;
    while (!ended) {
      QString line;
      switch (source_.next(line)) {
        case ReplySource::Next::Ended: return CompileEnd::Crashed;
        case ReplySource::Next::Aborted: return CompileEnd::Aborted;
        case ReplySource::Next::Line: break;
      }
      const Reply r = ParseReply(line);
      if (r.kind == ReplyKind::OutputComplete) break;
      // Inside a macro, lines are kept raw, since its text may look like a reply. With 3 lines
      // announced, a MACRO COMPLETE arriving as the third is text, and the next one ends the
      // macro. OUTPUT COMPLETE is tested before this and ends the block even here.
      if (macroCount >= 0) {
        if (r.kind == ReplyKind::MacroComplete && macroLines.size() == macroCount) macroCount = -1;
        else macroLines << line;
        continue;
      }
      if (r.kind == ReplyKind::Message) message = r.rest();
      else if (r.kind == ReplyKind::IncludeFile) {
        includeFile = r.field(1);
        includeLine = r.number(2, -1);
      } else if (r.kind == ReplyKind::Macro) {
        macro = true;
        macroLine = r.number(1, 0);
        // A negative count would mean "not inside a macro" to the test above, so it is raised to
        // 0.
        macroCount = std::max(0, r.number(2, 0));
        macroLines.clear();
      }
    }

    // The file that was really compiled. Include files are resolved against its folder, not
    // against that of the target's source.
    const QString mainFile =
        target_.UseMainFile ? ResolvePath(FolderOf(target_.FileName), target_.MainFile) : target_.FileName;
    QString file;
    QString text;
    int line = errorLine;
    if (includeFile.isEmpty()) {
      text = line == -1 ? message : CompilerText("ErrorLine") + " " + QString::number(line) + ": " + message;
      file = mainFile;
      if (target_.UseMainFile)
        text = CompilerText("ErrorMainFile") + " '" + target_.MainFile + "'" + kCrLf + text;
    } else {
      // The error lies in the include file, so the line number from the head no longer applies.
      line = includeLine;
      text = line == -1 ? message : CompilerText("ErrorLine") + " " + QString::number(line) + ": " + message;
      file = ResolvePath(FolderOf(mainFile), includeFile);
    }
    // The window closes whenever the error has a place to show, in an include file too.
    if (!console()) {
      // Without a place to show, the window stays open and only its busy state ends.
      if (line != -1) out_.closeCompilerWindow();
      else out_.clearCompilerBusy();
    }
    // The text has two lines when a main file is named in front, and the outputs take one line at
    // a time.
    const QStringList pieces = text.split(kCrLf);
    if (console()) {
      // Errors are printed in quiet mode as well, unlike progress and warnings.
      out_.printLine(Language("Misc", "Error") + ": " + file);
      for (const QString& p : pieces) out_.printLine(p);
    } else if (buildLog()) {
      // Only an error with a file and a line is registered; otherwise -1 marks the log lines as
      // belonging to no entry.
      const int index = !file.isEmpty() && line != -1 ? out_.addBuildWarning(file, line, 0) : -1;
      for (const QString& p : pieces) out_.addBuildLogLine(p, index);
    } else {
      out_.showErrorPosition(file, line);
      for (const QString& p : pieces) out_.addErrorLogLine("[COMPILER] " + p);
      if (macro) out_.openMacroErrorWindow(macroLine, macroLines);
      if (out_.displayErrorWindow()) out_.showMessage("Tarnwick", text, 16);
      out_.focusAfterError();
    }
    return CompileEnd::Failed;
  }

  // Handles errors other than syntax errors. The block's lines are passed on raw, without being
  // interpreted as replies.
  CompileEnd otherError(const Reply& head) {
    // The compiler's only kind (JAVAOPTIMIZER) has no heading of its own.
    const QString heading;
    if (!console()) out_.closeCompilerWindow();
    QStringList lines;
    if (const auto end = blockLines([&](const Reply& r) -> std::optional<CompileEnd> {
          lines << r.line;
          return std::nullopt;
        }))
      return *end;
    if (console()) {
      out_.printLine(heading);
      for (const QString& l : lines) out_.printLine(l);
    } else if (buildLog()) {
      out_.addBuildLogLine(heading, -1);
      for (const QString& l : lines) out_.addBuildLogLine(l, -1);
    } else {
      out_.addErrorLogLine("[COMPILER] " + heading + "!");
      QString shown;
      // Keeps the message box short: up to seven lines are shown whole, while of ten lines the
      // first seven, "..." and the tenth appear.
      for (qsizetype i = 0; i < lines.size() && i < 7; ++i) shown += lines[i] + kCrLf;
      if (lines.size() > 7) shown += "..." + kCrLf + lines.last();
      out_.showMessage("Tarnwick - " + heading, shown, 16);
      out_.focusEditor();
    }
    return CompileEnd::Failed;
  }

  ReplySource& source_;
  CompileTarget& target_;
  CompileOutput& out_;
  const CompileOutput::Mode mode_;
  const int mark_;
  int warnings_ = 0;
};

}  // namespace

// Takes a new reader for each answer, since the warning count and the progress mark belong to a
// single compile.
CompileEnd ReadCompileAnswer(ReplySource& source, CompileTarget& target, CompileOutput& out) {
  return AnswerReader(source, target, out).run();
}

}  // namespace tw::ide
