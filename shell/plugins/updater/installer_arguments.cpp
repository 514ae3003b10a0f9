/*
 * Builds the file and parameter list that starts an installer: msiexec with /i and the package for
 * MSI, or the NSIS executable itself. The program's own start arguments are quoted by
 * nsis_escape_argument or msi_escape_argument, and parameter_text joins the list for launchers
 * that take one string.
 */
#include "shell/plugins/updater/installer_arguments.hpp"

namespace hostkit {

std::string nsis_escape_argument(std::string_view arg) {
  bool quote = arg.empty() || arg.find_first_of(" \t/") != std::string_view::npos;
  std::string out;
  if (quote) out += '"';
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes are doubled only before a closing quote.
  out.append(quote ? backslashes * 2 : backslashes, '\\');
  if (quote) out += '"';
  return out;
}

std::string msi_escape_argument(std::string_view arg) {
  // Each quote becomes four quote characters, and the result is wrapped in doubled quotes because
  // it is later placed inside the quoted LAUNCHAPPARGS value; an empty argument becomes four
  // quotes.
  if (arg.empty()) return "\"\"\"\"";
  if (arg.find_first_of(" \"") == std::string_view::npos) return std::string(arg);
  std::string escaped;
  for (char c : arg) {
    if (c == '"') {
      escaped += "\"\"\"\"";
    } else {
      escaped += c;
    }
  }
  size_t equals = escaped.find('=');
  // For a switch like -name=a b only the value is wrapped, giving -name=""a b""; otherwise the
  // whole argument is, so a b becomes ""a b"".
  if (escaped.front() == '-' && equals != std::string::npos)
    return escaped.substr(0, equals) + "=\"\"" + escaped.substr(equals + 1) + "\"\"";
  return "\"\"" + escaped + "\"\"";
}

std::string InstallerCommand::parameter_text() const {
  std::string text;
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (i) text += ' ';
    text += parameters[i];
  }
  return text;
}

InstallerCommand installer_command(InstallerKind kind, const std::filesystem::path& installer,
                                   const std::filesystem::path& msiexec, InstallMode mode,
                                   const std::vector<std::string>& installer_args,
                                   const std::vector<std::string>& start_args, bool restart) {
  InstallerCommand command;
  auto& p = command.parameters;
  if (kind == InstallerKind::kMsi) {
    command.file = msiexec;
    p.push_back("/i");
    const auto utf8 = installer.u8string();
    // The package path is quoted without escaping, so spaces in it keep it one argument.
    p.push_back("\"" + std::string(utf8.begin(), utf8.end()) + "\"");
    switch (mode) {
      case InstallMode::kBasicUi:
        p.push_back("/qb+");
        break;
      case InstallMode::kQuiet:
        p.push_back("/quiet");
        break;
      case InstallMode::kPassive:
        p.push_back("/passive");
        break;
    }
    p.push_back("/promptrestart");
    // Extra installer arguments follow the fixed switches for packages, while for NSIS they come
    // last, after any /ARGS list.
    p.insert(p.end(), installer_args.begin(), installer_args.end());
    if (restart) {
      p.push_back("AUTOLAUNCHAPP=True");
      std::string joined;
      for (size_t i = 0; i < start_args.size(); ++i) {
        if (i) joined += ' ';
        joined += msi_escape_argument(start_args[i]);
      }
      // Example: start arguments {a b, c} give LAUNCHAPPARGS="""a b"" c".
      p.push_back("LAUNCHAPPARGS=\"" + joined + "\"");
    }
    return command;
  }

  command.file = installer;
  if (mode == InstallMode::kQuiet) p.push_back("/S");
  if (mode == InstallMode::kPassive) p.push_back("/P");
  p.push_back("/UPDATE");
  if (restart) {
    // /R is left out in basic-UI mode, but /ARGS and the escaped start arguments are still passed.
    if (mode != InstallMode::kBasicUi) p.push_back("/R");
    p.push_back("/ARGS");
    for (const auto& arg : start_args) p.push_back(nsis_escape_argument(arg));
  }
  p.insert(p.end(), installer_args.begin(), installer_args.end());
  return command;
}

}  // namespace hostkit
