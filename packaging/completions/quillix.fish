# fish completion for quillix: command words, global and per-command options,
# --output values, paths, and --group values asked of the program for the
# dictionaries that the command line so far (--db, --config) or the
# environment names.

# Prints the command word of the command line, if one has been typed.
function __quillix_command
    set -l tokens (commandline -opc)
    set -e tokens[1]
    while set -q tokens[1]
        switch $tokens[1]
            case '--'
                set -q tokens[2]; and echo $tokens[2]
                return
            case '-*=*'
            case '-*'
                set -e tokens[1]
            case '*'
                echo $tokens[1]
                return
        end
        set -e tokens[1]
    end
end

function __quillix_no_command
    test -z (__quillix_command)
end

function __quillix_command_is
    contains -- (__quillix_command) $argv
end

# The dictionary groups; quick and silent when anything fails.
function __quillix_groups
    set -l tokens (commandline -opc)
    set -l program $tokens[1]
    set -l where
    set -e tokens[1]
    while set -q tokens[1]
        switch $tokens[1]
            case --db -db --config -config
                set -q tokens[2]; and set -a where $tokens[1]=$tokens[2]
                set -e tokens[1]
            case '--db=*' '-db=*' '--config=*' '-config=*'
                set -a where $tokens[1]
            case '-*=*'
            case '-*'
                set -e tokens[1]
            case '*'
                break
        end
        set -e tokens[1]
    end
    set -l run
    command -q timeout; and set run timeout 3
    $run $program $where --timeout 2 --output plain groups 2>/dev/null
end

complete -c quillix -f

# Command words.
complete -c quillix -n __quillix_no_command -a groups -d 'List available dictionary groups'
complete -c quillix -n __quillix_no_command -a download -d 'Download dictionary ZIP from latest release'
complete -c quillix -n __quillix_no_command -a exact -d 'Exact headword lookup'
complete -c quillix -n __quillix_no_command -a prefix -d 'Prefix lookup'
complete -c quillix -n __quillix_no_command -a meaning -d 'Meaning/full-text lookup (FTS5)'
complete -c quillix -n __quillix_no_command -a serve -d 'Run REST API server'
complete -c quillix -n __quillix_no_command -a mcp -d 'Run MCP server over stdio'
complete -c quillix -n __quillix_no_command -a help -d 'Print the usage text'
complete -c quillix -n __quillix_no_command -a version -d 'Print the version'
complete -c quillix -n __quillix_no_command -a import -d 'Make a dictionary from StarDict, dictd or TSV files'
complete -c quillix -n __quillix_no_command -a suggest -d 'Headwords a word may have meant'
complete -c quillix -n __quillix_no_command -a gloss -d 'Every word of a text with its form and meaning'
complete -c quillix -n __quillix_no_command -a interactive -d 'A prompt for lookups one after another'

# Global options, before the command word.
set -l modes 'rich plain md json xml'
complete -c quillix -n __quillix_no_command -l config -r -F -d 'INI config file path'
complete -c quillix -n __quillix_no_command -l db -r -F -d 'SQLite DB file or directory path'
complete -c quillix -n __quillix_no_command -l group -x -a '(__quillix_groups)' -d 'Dictionary group'
complete -c quillix -n __quillix_no_command -l limit -x -d 'Max results'
complete -c quillix -n __quillix_no_command -l timeout -x -d 'Query timeout in seconds'
complete -c quillix -n __quillix_no_command -l output -x -a $modes -d 'Output mode'
complete -c quillix -n __quillix_no_command -l source-prefix -x -d 'Filter by source_dict prefix'

# Options of each command.
complete -c quillix -n '__quillix_command_is groups exact prefix meaning suggest gloss interactive' -l output -x -a $modes -d 'Output mode'
complete -c quillix -n '__quillix_command_is exact' -l term -x -d Headword
complete -c quillix -n '__quillix_command_is prefix' -l term -x -d 'Prefix term'
complete -c quillix -n '__quillix_command_is meaning' -l query -x -d 'FTS query'
complete -c quillix -n '__quillix_command_is exact prefix meaning' -l limit -x -d 'Max results'
complete -c quillix -n '__quillix_command_is suggest' -l term -x -d 'Word to find near headwords of'
complete -c quillix -n '__quillix_command_is suggest' -l limit -x -d 'Max suggestions'
complete -c quillix -n '__quillix_command_is gloss' -l text -x -d 'Text to gloss (default: standard input)'
complete -c quillix -n '__quillix_command_is meaning' -l fast -d 'Fast FTS mode (default)'
complete -c quillix -n '__quillix_command_is meaning' -l ranking -d 'Ranked FTS mode (slower, more precise)'
complete -c quillix -n '__quillix_command_is serve' -l host -x -d 'Bind host'
complete -c quillix -n '__quillix_command_is serve' -l port -x -d 'Bind port'
complete -c quillix -n '__quillix_command_is mcp' -l name -x -d 'MCP server name'
complete -c quillix -n '__quillix_command_is mcp' -l version -x -d 'MCP server version'
complete -c quillix -n '__quillix_command_is download' -l list -d 'List downloadable dictionaries'
complete -c quillix -n '__quillix_command_is download' -l name -x -d 'Dictionary asset name or source_dict'
complete -c quillix -n '__quillix_command_is download' -l out -x -a '(__fish_complete_directories)' -d 'Output directory'
complete -c quillix -n '__quillix_command_is download' -l extract -d 'Extract .db files from the zip'
complete -c quillix -n '__quillix_command_is download' -l release-api -x -d 'Latest release API endpoint'
complete -c quillix -n '__quillix_command_is import' -l out -r -F -d 'Dictionary file to write'
complete -c quillix -n '__quillix_command_is import' -l group -x -d 'Dictionary group: SOURCE-TARGET languages'
complete -c quillix -n '__quillix_command_is import' -l source -x -d 'source_dict of every input'
complete -c quillix -n '__quillix_command_is import' -l license -x -d 'license_tag of every entry'
complete -c quillix -n '__quillix_command_is import' -l force -d 'Replace an existing --out file'
complete -c quillix -n '__quillix_command_is import' -F -d 'StarDict .ifo, dictd .index or .tsv file'
