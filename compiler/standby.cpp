/*
 * Serves an IDE over a line protocol on the standby input and standard output. RunStandbyLoop
 * splits each line at tabs: an option line only stores its value in the shared settings in gState,
 * a COMPILE line consumes what was stored, and a list request describes what the compiler state
 * holds. Options therefore have to arrive before the COMPILE they belong to, and every COMPILE
 * ends by clearing them. The list answers are built as one string from collected records and then
 * written and flushed together. A compilation may itself read a line from the same input when it
 * asks the IDE for a redirected path.
 */
#include "standby.h"

#include <cstdio>
#include <string>

#include "compilerconstants.h"
#include "driver.h"
#include "messages.h"
#include "phases.h"
#include "source.h"
#include "state.h"
#include "texthelpers.h"
#include "types.h"

namespace tw::compiler {

namespace {

// Left out of FUNCTIONLIST: init and end commands, variant signatures, deprecated commands.
constexpr std::uint32_t kUnlistedCommandFlags = 0x200 | 0x400 | 0x2000 | 0x80000000u;
constexpr std::size_t kConstantTextMax = 2047;

// Looked up on every call, so a stream assigned through StandbyInput() is used from the next read
// on.
std::FILE* Input() { return StandbyInput() ? StandbyInput() : stdin; }

// The text is passed as an argument of "%s", so a percent sign in a name is not taken for a format
// directive. The flush matters because the other side waits for the answer before it goes on.
void Answer(const std::string& text) {
  WriteStandbyLine("%s", text.c_str());
  FlushStandardOutput();
}

std::string Count(std::size_t n) { return std::to_string(n) + "\n"; }

// A missing field reads as empty, so an option word without a tab stores an empty value.
std::string_view Field(const std::vector<std::string_view>& fields, std::size_t i) {
  return i < fields.size() ? fields[i] : std::string_view{};
}

// Option lines: the word and the setting its value goes to; null drops the value.
struct OptionLine {
  const char* word;
  TextSetting CompilerSettings::*setting;
};
constexpr OptionLine kOptionLines[] = {
    {"SOURCE", &CompilerSettings::SOURCE},
    {"SOURCEALIAS", &CompilerSettings::SOURCEALIAS},
    {"INCLUDEPATH", &CompilerSettings::INCLUDEPATH},
    {"RESOURCE", nullptr},
    {"ICON", &CompilerSettings::ICON},
    {"TARGET", &CompilerSettings::OUTPUT},
    {"LINKER", nullptr},
    {"JAVASCRIPTNAME", &CompilerSettings::JAVASCRIPT},
    {"JAVASCRIPTLIBRARYPATH", &CompilerSettings::LIBRARYPATH},
    {"COPYJAVASCRIPTLIBRARYPATH", &CompilerSettings::COPYLIBRARIES},
    {"WINDOWTHEME", &CompilerSettings::WINDOWTHEME},
    {"GADGETTHEME", &CompilerSettings::GADGETTHEME},
    {"APPNAME", &CompilerSettings::APPNAME},
    {"APPVERSION", &CompilerSettings::APPVERSION},
    {"APPCODE", &CompilerSettings::APPVERSIONCODE},
    {"PACKAGEID", &CompilerSettings::PACKAGEID},
    {"IAPKEY", &CompilerSettings::IAPKEY},
    {"STARTUPIMAGE", &CompilerSettings::STARTUPIMAGE},
    {"STARTUPCOLOR", &CompilerSettings::STARTUPCOLOR},
    {"ORIENTATION", &CompilerSettings::ORIENTATION},
    {"RESOURCEDIRECTORY", &CompilerSettings::RESOURCEDIRECTORY},
};

// A word on the COMPILE line can only switch its setting on. Switching off is left to
// ResetCompileSettings, so a setting added here must be added to the list there or it stays on for
// later compilations.
struct CompileFlag {
  const char* word;
  bool CompilerSettings::*flag;
};
constexpr CompileFlag kCompileFlags[] = {
    {"DEBUGGER", &CompilerSettings::DEBUGGER},
    {"DLL", &CompilerSettings::DLL},
    {"DPIAWARE", &CompilerSettings::DPIAWARE},
    {"ONERROR", &CompilerSettings::ONERROR},
    {"PROGRESS", &CompilerSettings::PROGRESS},
    {"WARNINGS", &CompilerSettings::WARNINGS},
    {"REDIRECT", &CompilerSettings::REDIRECT},
    {"CHECKSYNTAX", &CompilerSettings::CHECK},
    {"OPTIMIZER", &CompilerSettings::OPTIMIZEJS},
    {"ANDROID", &CompilerSettings::ANDROID},
    {"IOS", &CompilerSettings::IOS},
    {"KEEPAPPDIR", &CompilerSettings::KEEPAPPDIR},
    {"INSECUREFILEMODE", &CompilerSettings::INSECUREFILEMODE},
    {"DEPLOY", &CompilerSettings::DEPLOY},
    {"FULLSCREEN", &CompilerSettings::FULLSCREEN},
};

// The /CONSTANT constants of the command line, which every compilation keeps; CONSTANT
// lines add to them for one compilation.
std::size_t gCommandLineConstantCount = 0;

// The text up to and including its last "/" or "\".
std::string FolderPart(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  // The separator is kept: "src/main.x" gives "src/", and a bare file name gives an empty string.
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

void CompileForIde() {
  const CompilerSettings& s = gState.settings;
  std::string main = s.SOURCE.value_or("");
  // Only the path to open is replaced; SOURCE keeps the name the IDE sent.
  if (s.REDIRECT) main = AskIdeRedirect("MAINFILE", main);
  // Until the first line is read an error names no line, in every compilation alike.
  gState.line.currentLine = -1;
  // CompileProgram is not reached when the main file cannot be read, so the result is reported
  // here.
  if (!ReadMainSource(main)) {
    ReportCompileResult();
    return;
  }
  MainSourceReader().SetIncludePath(s.INCLUDEPATH.value_or(""));
  CompileProgram();
}

void Compile(const std::vector<std::string_view>& fields) {
  CompilerSettings& s = gState.settings;
  // Flags start after the command word and end at the first empty field, which is also what the
  // newline leaves at the end of the line. Words not in the table are ignored.
  for (std::size_t i = 1; i < fields.size() && !fields[i].empty(); ++i) {
    for (const CompileFlag& f : kCompileFlags)
      if (fields[i] == f.word) s.*f.flag = true;
  }
  // The alias wins over SOURCE, so the source folder follows the IDE's name for the file even when
  // the text is read from elsewhere.
  gState.paths.sourceFolder = FolderPart(IsGiven(s.SOURCEALIAS) ? *s.SOURCEALIAS : s.SOURCE.value_or(""));
  CompileForIde();
  // Taken before ResetCompilation, so that the answer does not depend on what the reset does to
  // the error state.
  const bool failed = CompileErrorIsSet();
  ResetCompilation();
  if (!failed) Answer("SUCCESS\n");
  ResetCompileSettings();
}

// Keeps a constant's text on one line of the answer and within kConstantTextMax bytes, counted
// after escaping. With 2046 bytes written, a newline needs two more and ends the text there.
std::string EscapedConstantText(std::string_view text) {
  std::string out;
  for (char c : text) {
    const char* escape = c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
    const std::size_t need = escape ? 2 : 1;
    if (out.size() + need > kConstantTextMax) {
      // Neither an escape nor a character may be cut in two.
      if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) {
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
        // Drops the lead byte once its continuation bytes are gone. A three-byte character begun
        // at 2045 bytes has two bytes in place when the third does not fit; both are removed and
        // the text ends at 2045 again.
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
      }
      break;
    }
    if (escape) out += escape;
    else out.push_back(c);
  }
  return out;
}

void SendFunctionList() {
  std::vector<ListedFunction> commands;
  VisitCommandList([&](const ListedFunction& f) { commands.push_back(f); });
  Answer(FunctionListAnswer(commands));
}

void SendImportList() {
  std::vector<ListedImport> imports;
  VisitImportedFunctions([&](const ListedImport& f) { imports.push_back(f); });
  Answer(ImportListAnswer(imports));
}

// One visit yields structures and interfaces alike; the flag picks which kind is listed and
// counted.
void SendStructureList(bool interfaces) {
  std::vector<ListedStructure> structures;
  VisitStructures([&](const ListedStructure& s) { structures.push_back(s); });
  Answer(StructureListAnswer(structures, interfaces));
}

void SendConstantList() {
  // A list request must leave no error behind for the next compilation.
  const ErrorState before = gState.error;
  // Must come before DefineCompilerConstants, since whatever is not in this snapshot is removed
  // after the answer.
  const ConstantSnapshot kept = SnapshotConstants();
  DefineCompilerConstants();
  std::vector<ListedConstant> constants;
  VisitConstants([&](const ListedConstant& c) { constants.push_back(c); });
  Answer(ConstantListAnswer(constants));
  // Removal waits until the answer has been built from the collected records.
  RemoveConstantsNotIn(kept);
  gState.error = before;
}

}  // namespace

// Returns a reference so that callers can assign another stream; null stands for stdin.
std::FILE*& StandbyInput() {
  static std::FILE* input = nullptr;
  return input;
}

// The newline stays in the line. A last line that ends without one is still delivered, and false
// means the input ended with nothing read.
bool ReadCommandLine(std::FILE* in, std::string& line) {
  line.clear();
  // The int keeps EOF apart from a byte of value 0xFF.
  for (int c; (c = std::getc(in)) != EOF;) {
    line.push_back(static_cast<char>(c));
    if (c == '\n') return true;
  }
  return !line.empty();
}

// The newline ends a field and so does the end of the line: "COMPILE\tDLL\n" gives "COMPILE",
// "DLL" and an empty field. There is at least one field even for an empty line, which lets callers
// use front() unchecked. The views point into the caller's line, which must outlive them
// unchanged.
std::vector<std::string_view> CommandFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == '\t' || line[i] == '\n') {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  return fields;
}

// Returns the settings to their state between compilations. SOURCE and INCLUDEPATH become empty
// texts, while the other text settings become "not given".
void ResetCompileSettings() {
  CompilerSettings& s = gState.settings;
  s.SOURCE = std::string();
  s.INCLUDEPATH = std::string();
  for (TextSetting* t : {&s.SOURCEALIAS, &s.ICON, &s.OUTPUT, &s.JAVASCRIPT, &s.LIBRARYPATH, &s.COPYLIBRARIES,
                         &s.WINDOWTHEME, &s.GADGETTHEME, &s.APPNAME, &s.ORIENTATION, &s.RESOURCEDIRECTORY,
                         &s.STARTUPIMAGE, &s.STARTUPCOLOR, &s.PACKAGEID, &s.IAPKEY, &s.APPVERSION,
                         &s.APPVERSIONCODE})
    t->reset();
  for (bool* f : {&s.DPIAWARE, &s.DEBUGGER, &s.DLL, &s.ONERROR, &s.PROGRESS, &s.WARNINGS, &s.REDIRECT, &s.CHECK,
                  &s.OPTIMIZEJS, &s.DEPLOY, &s.FULLSCREEN, &s.ANDROID, &s.KEEPAPPDIR, &s.INSECUREFILEMODE, &s.IOS})
    *f = false;
  gState.line.includeFileLine = -1;
  // Cuts off the constants added by CONSTANT lines: with two from the command line and three added
  // since, five shrink to two. The comparison makes sure the list is never lengthened.
  if (gState.commandLineConstants.size() > gCommandLineConstantCount)
    gState.commandLineConstants.resize(gCommandLineConstantCount);
}

// A question in the middle of a compilation: the next input line is taken as the path, not as a
// command.
std::string AskIdeRedirect(const char* key, const std::string& path) {
  if (!gState.settings.REDIRECT) return path;
  WriteStandbyLine("REDIRECT\t%s\t%s\n", key, path.c_str());
  // Without the flush the question could stay in the buffer while both sides wait for each other.
  FlushStandardOutput();
  std::string answer;
  // With the IDE gone there is nothing to open in place of the file.
  if (!ReadCommandLine(Input(), answer)) return path;
  // Taking the first field drops the newline; the copy is needed because the fields point into the
  // local answer.
  return std::string(CommandFields(answer).front());
}

std::string FunctionListAnswer(const std::vector<ListedFunction>& commands) {
  std::string items;
  std::size_t n = 0;
  for (const ListedFunction& f : commands) {
    // Skipped before counting, so the number sent first matches the lines that follow.
    if (f.fileFlags & kUnlistedCommandFlags) continue;
    ++n;
    items.append(f.name);
    if (!f.help.empty()) {
      items.push_back(' ');
      items.append(f.help);
    }
    items.push_back('\n');
  }
  return Count(n) + items + "OUTPUT\tCOMPLETE\n";
}

std::string ImportListAnswer(const std::vector<ListedImport>& imports) {
  std::string out = Count(imports.size());
  for (const ListedImport& f : imports) {
    out.append(f.name);
    // Arguments that are present but empty still give "()"; only absent ones leave the bare name.
    if (f.arguments) {
      out.push_back('(');
      out.append(*f.arguments);
      out.push_back(')');
    }
    out.push_back('\n');
  }
  return out + "OUTPUT\tCOMPLETE\n";
}

std::string StructureListAnswer(const std::vector<ListedStructure>& structures, bool interfaces) {
  std::string items;
  std::size_t n = 0;
  for (const ListedStructure& s : structures) {
    if (s.isInterface != interfaces) continue;
    ++n;
    items.append(s.name);
    items.push_back('\n');
  }
  return Count(n) + items + "OUTPUT\tCOMPLETE\n";
}

std::string StructureAnswer(const std::optional<ListedStructure>& structure) {
  if (!structure) return "OUTPUT\tCOMPLETE\n";
  // A STRUCTURE request that names an interface is answered with its methods.
  if (structure->isInterface) return InterfaceAnswer(structure);
  const std::vector<ListedField>& fields = structure->fields;
  std::string out;
  bool inUnion = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const ListedField& f = fields[i];
    // Unions are recognised by neighbouring fields with the same offset. With offsets 0, 4, 4, 8
    // the second field opens the union, the third closes it, and the first and last stay outside.
    const bool sharesWithNext = i + 1 < fields.size() && fields[i + 1].offset == f.offset;
    if (!inUnion && sharesWithNext) {
      out += "StructureUnion\n";
      inUnion = true;
    }
    if (inUnion) out += "    ";
    if (f.pointer) out.push_back('*');
    out.append(f.name);
    if (!f.typeName.empty()) {
      out.push_back('.');
      out.append(f.typeName);
    }
    // A negative size marks a field that is no array; zero is printed as "[0]".
    if (f.arraySize >= 0) out += "[" + std::to_string(f.arraySize) + "]";
    out.push_back('\n');
    if (inUnion && !sharesWithNext) {
      out += "EndStructureUnion\n";
      inUnion = false;
    }
  }
  return out + "OUTPUT\tCOMPLETE\n";
}

std::string InterfaceAnswer(const std::optional<ListedStructure>& interface) {
  std::string out;
  if (interface) {
    for (const ListedMethod& m : interface->methods) {
      out.append(m.name);
      // Only string and float results get a suffix; other return types are left unmarked.
      if (m.returnType == TypeString) out += ".s";
      else if (m.returnType == TypeFloat) out += ".f";
      out.push_back('(');
      for (std::size_t i = 0; i < m.parameterTypes.size(); ++i) {
        if (i) out += ", ";
        // Parameters are named by position, so the first is "a" and the second "b".
        out.push_back(static_cast<char>('a' + i));
        out += TypeSuffixText(m.parameterTypes[i]);
      }
      out += ")\n";
    }
  }
  return out + "OUTPUT\tCOMPLETE\n";
}

std::string ConstantListAnswer(const std::vector<ListedConstant>& constants) {
  std::string out = Count(constants.size());
  char number[400];  // the widest double with 16 decimals
  for (const ListedConstant& c : constants) {
    switch (c.kind) {
      case ListedConstant::Integer:
        out += "0\t";
        out.append(c.name);
        out += "\t";
        out += Int64ToText(number, c.integer);
        break;
      case ListedConstant::Float:
        // Fixed notation with 16 decimals: 1.5 is sent as 1.5000000000000000.
        std::snprintf(number, sizeof number, "%.16f", c.real);
        out += "1\t";
        out.append(c.name);
        out += "\t";
        out += number;
        break;
      case ListedConstant::String:
        out += "2\t";
        out.append(c.name);
        out += "\t";
        // The value of Null$ is left empty, whatever text the record carries.
        if (c.name != "Null$") out += EscapedConstantText(c.text);
        break;
    }
    out.push_back('\n');
  }
  return out + "OUTPUT\tCOMPLETE\n";
}

std::string HelpDirectoryAnswer(std::string_view word) {
  // A library's help name is tried first, so it wins over an imported function of the same name.
  if (std::optional<std::string> help = LibraryHelpNameOf(word)) return *help + "\n";
  // Only answered: asking must not count as a use in the next compilation.
  if (IsImportedFunction(word)) return "API\n";
  return "UNKNOWN\n";
}

int RunStandbyLoop() {
  // Must be counted before the reset below, which cuts the list back to this number and would
  // otherwise drop the command line's own constants.
  gCommandLineConstantCount = gState.commandLineConstants.size();
  ResetCompileSettings();
  Answer("READY\n");
  gState.standbyLoopRunning = true;

  std::string line;
  // Ends at END or when the input closes.
  while (ReadCommandLine(Input(), line)) {
    const std::vector<std::string_view> fields = CommandFields(line);
    const std::string_view word = fields.front();
    const std::string_view value = Field(fields, 1);
    if (word == "END") break;
    bool option = false;
    for (const OptionLine& o : kOptionLines) {
      if (word != o.word) continue;
      // Copied, because the value points into the line that the next read overwrites.
      if (o.setting) gState.settings.*o.setting = std::string(value);
      option = true;
      break;
    }
    if (option) continue;
    if (word == "CONSTANT") {
      DefineCommandLineConstant("", std::string(value).c_str(), 0);
    } else if (word == "COMPILE") {
      Compile(fields);
    } else if (word == "FUNCTIONLIST") {
      SendFunctionList();
    } else if (word == "IMPORTLIST") {
      SendImportList();
    } else if (word == "STRUCTURELIST") {
      SendStructureList(false);
    } else if (word == "INTERFACELIST") {
      SendStructureList(true);
    } else if (word == "STRUCTURE") {
      Answer(StructureAnswer(FindListedStructure(value)));
    } else if (word == "INTERFACE") {
      std::optional<ListedStructure> found = FindListedStructure(value);
      // A structure's name counts as not found here, so the answer is the completion line alone.
      if (found && !found->isInterface) found.reset();
      Answer(InterfaceAnswer(found));
    } else if (word == "CONSTANTLIST") {
      SendConstantList();
    } else if (word == "HELPDIRECTORY") {
      // A word that matches no command falls through without an answer.
      Answer(HelpDirectoryAnswer(value));
    }
  }
  gState.standbyLoopRunning = false;
  return 0;
}

}  // namespace tw::compiler
