/* Runs a Windows program under Wine with the QT_* variables of the Unix
 * environment, which Wine does not hand to Windows programs: the test
 * wrapper passes each QT_<name>=value as KIVORA_QT_<name>=value, and this
 * sets QT_<name> again before it starts the program (the rest of its own
 * command line). Exits with the program's exit code; the program ends with
 * this one.
 *
 *   with_qt_env.exe <program> [arguments...]
 */
#include <windows.h>
#include <wchar.h>

static const wchar_t* AfterFirstArgument(const wchar_t* line)
{
    int quoted = 0;
    for (; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
        if (*line == L'"')
            quoted = !quoted;
    }
    while (*line == L' ' || *line == L'\t')
        ++line;
    return line;
}

int main(void)
{
    static const wchar_t kPrefix[] = L"KIVORA_QT_";
    const size_t prefixLength = sizeof kPrefix / sizeof kPrefix[0] - 1;
    wchar_t* environment = GetEnvironmentStringsW();
    for (const wchar_t* entry = environment; *entry; entry += wcslen(entry) + 1) {
        const wchar_t* equals = wcschr(entry + 1, L'=');
        if (!equals || wcsncmp(entry, kPrefix, prefixLength) != 0)
            continue;
        wchar_t name[512] = L"QT_";
        const size_t nameLength = (size_t)(equals - entry) - prefixLength;
        if (nameLength + 4 > sizeof name / sizeof name[0])
            continue;
        wmemcpy(name + 3, entry + prefixLength, nameLength);
        name[3 + nameLength] = L'\0';
        SetEnvironmentVariableW(name, equals + 1);
    }
    FreeEnvironmentStringsW(environment);

    wchar_t* command = _wcsdup(AfterFirstArgument(GetCommandLineW()));
    /* The program goes when this launcher goes (a test's time out). */
    HANDLE job = CreateJobObjectW(NULL, NULL);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {0};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job)
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    STARTUPINFOW startup = {0};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process;
    if (!command || !CreateProcessW(NULL, command, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process))
        return 127;
    if (job)
        AssignProcessToJobObject(job, process.hProcess);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    return (int)code;
}
