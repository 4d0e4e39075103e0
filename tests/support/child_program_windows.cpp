#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "support/child_program.h"
#include "system/files.h"

namespace qw::test {
namespace {

HANDLE ProcessOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// One argument as the C runtime's parser of the command line reads it back.
std::wstring Quoted(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// A pipe whose writing end the child inherits; its reading end as a descriptor of this process.
bool Pipe(int& reading, HANDLE& writing) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr;
  if (!CreatePipe(&read, &writing, &inherit, 0)) return false;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  reading = ::_open_osfhandle(reinterpret_cast<intptr_t>(read), _O_RDONLY | _O_BINARY);
  return reading >= 0;
}

// Ctrl+Break reaches only the processes on the sender's console: a test run without one (under ctest) makes
// one, hidden, for the programs it starts, and keeps its own standard handles.
void ShareAConsole() {
  static const bool made = [] {
    if (GetConsoleWindow() != nullptr) return true;
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    const bool allocated = AllocConsole();
    if (HWND window = GetConsoleWindow()) ShowWindow(window, SW_HIDE);
    SetStdHandle(STD_INPUT_HANDLE, in);
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    SetStdHandle(STD_ERROR_HANDLE, err);
    return allocated;
  }();
  (void)made;
}

}  // namespace

ChildProgram::ChildProgram(const std::string& path, const std::vector<std::string>& arguments,
                           const ChildStreams& streams) {
  ShareAConsole();
  int out = -1;
  int err = -1;
  HANDLE outWrite = nullptr;
  HANDLE errWrite = nullptr;
  if (!Pipe(out, outWrite) || !Pipe(err, errWrite)) return;
  HANDLE input = nullptr;
  if (!streams.input.empty()) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    input = CreateFileW(streams.input.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  std::wstring line = Quoted(PathFromUtf8(path).wstring());
  for (const std::string& argument : arguments) line += L" " + Quoted(PathFromUtf8(argument).wstring());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = streams.input.empty() ? GetStdHandle(STD_INPUT_HANDLE) : input;
  startup.hStdOutput = outWrite;
  startup.hStdError = streams.errorsJoined ? outWrite : errWrite;
  PROCESS_INFORMATION process{};
  // A process group of its own, so that a Ctrl+Break reaches the program and not the test. An input file
  // that cannot be opened starts nothing, as a shell's "<" refuses.
  if (input != INVALID_HANDLE_VALUE &&
      CreateProcessW(PathFromUtf8(path).c_str(), line.data(), nullptr, nullptr, TRUE,
                     CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process)) {
    pid_ = static_cast<pid_t>(process.dwProcessId);
    handle_ = reinterpret_cast<std::intptr_t>(process.hProcess);
    CloseHandle(process.hThread);
  }
  if (input != nullptr && input != INVALID_HANDLE_VALUE) CloseHandle(input);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  readers_.emplace_back([this, out] { Read(out, out_); });
  readers_.emplace_back([this, err] { Read(err, err_); });
}

ChildProgram::~ChildProgram() {
  if (handle_ != 0) {
    if (!reaped_) {
      TerminateProcess(ProcessOf(handle_), 1);
      WaitForSingleObject(ProcessOf(handle_), INFINITE);
    }
    CloseHandle(ProcessOf(handle_));
  }
  for (std::thread& reader : readers_) {
    if (reader.joinable()) reader.join();
  }
}

bool ChildProgram::Stop() const {
  return pid_ > 0 && !reaped_ && GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(pid_));
}

void ChildProgram::Kill() const {
  if (handle_ != 0 && !reaped_) TerminateProcess(ProcessOf(handle_), 1);
}

bool ChildProgram::Reaped() {
  if (reaped_) return true;
  if (WaitForSingleObject(ProcessOf(handle_), 0) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(ProcessOf(handle_), &code);
  reaped_ = true;
  status_ = static_cast<int>(code);
  return true;
}

}  // namespace qw::test
