# Bash completion for modeler-render: its options, the words some of them take, and file
# names for the options that take files. Installed as
# share/bash-completion/completions/modeler-render, where bash-completion loads it the first
# time the command is completed; it can also be sourced by hand.

# One line per option, in the order of --help: the option, then what follows it.
#   -           nothing (the option stands alone)
#   file:GLOB   a file name, offered from the names that match GLOB and from folders
#   word:A B    one of the words A, B, ...
#   value       something to type, which is not completed
_modeler_render_options=(
  "--pose file:*.pos"
  "--size value"
  "--mode word:normal flat wireframe"
  "--quality word:high medium low poor"
  "--frames value"
  "--first value"
  "--last value"
  "--part value"
  "--skip-existing -"
  "--antialias word:1 2 3 4"
  "--transparent -"
  "--camera value"
  "--turntable -"
  "--key file:*.pos"
  "--interpolation word:smooth linear"
  "--fps value"
  "--join file:*.png"
  "--help -"
  "--version -"
  "--bmp file:*.bmp"
  "--png file:*.png"
  "--ray file:*.ray"
  "--pov file:*.pov"
  "--gltf file:*.gl[bt]*"
  "--obj file:*.obj"
  "--video file:*.@(mp4|webm|gif)"
  "--joints file:*.json"
)

_modeler_render() {
  local cur=${COMP_WORDS[COMP_CWORD]} option="" entry kind
  # Bash splits "--pose=walk.pos" at the equals sign, into --pose, = and walk.pos.
  if [[ $cur == "=" ]]; then
    option=${COMP_WORDS[COMP_CWORD - 1]}
    cur=""
  elif ((COMP_CWORD >= 2)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == "=" ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  elif ((COMP_CWORD >= 1)); then
    option=${COMP_WORDS[COMP_CWORD - 1]}
  fi

  COMPREPLY=()
  for entry in "${_modeler_render_options[@]}"; do
    [[ ${entry%% *} == "$option" ]] || continue
    kind=${entry#* }
    case $kind in
      file:*)
        # Folders to walk into, then the files the option is for; one name a line, so
        # that names with spaces stay whole.
        compopt -o filenames
        mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X "!${kind#file:}" -- "$cur")
        return 0
        ;;
      word:*)
        mapfile -t COMPREPLY < <(compgen -W "${kind#word:}" -- "$cur")
        return 0
        ;;
      value)
        return 0
        ;;
    esac
  done

  local options=()
  for entry in "${_modeler_render_options[@]}"; do options+=("${entry%% *}"); done
  mapfile -t COMPREPLY < <(compgen -W "${options[*]}" -- "$cur")
}

complete -F _modeler_render modeler-render
