#!/usr/bin/env bash
# The folder plant IT copies beside the host's program, from the i686 build
# (scripts/build-windows.sh i686; made when missing):
#   scripts/deploy-windows.sh      -> BUILD/r120-windows-x86/ and BUILD/r120-windows-x86.zip
# BUILD is $R120_BUILD_WINDOWS_DIR-i686 (build-windows-i686). It holds r120.dll
# and every DLL (debug information stripped) it needs from the kit, found by
# following the import tables (Qt, SQLite, libharu, MinGW's C++ and GCC
# runtimes and threads), Qt's Windows platform plugin, print-support and
# style plugins, qt.conf and LEIA-ME.txt, which lists every DLL that must
# stand beside r120.dll. Stops when a DLL imports something that is neither
# Windows' own nor in the folder.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
install_missing zip

build=${R120_BUILD_WINDOWS_DIR:-build-windows}-i686
[ -f "$build/src/library/r120.dll" ] || scripts/build-windows.sh i686
build=$(cd "$build" && pwd)
kit=$(sed -n 's/^R120_WINDOWS_KIT:[A-Z]*=//p' "$build/CMakeCache.txt")
name=r120-windows-x86
out=$build/$name
rm -rf "$out" "$build/$name.zip"
mkdir -p "$out/platforms" "$out/printsupport" "$out/styles"

i686-w64-mingw32-strip --strip-debug -o "$out/r120.dll" "$build/src/library/r120.dll"
cp "$kit/plugins/platforms/qwindows.dll" "$out/platforms/"
cp "$kit/plugins/printsupport/windowsprintersupport.dll" "$out/printsupport/"
cp "$kit/plugins/styles/qwindowsvistastyle.dll" "$out/styles/"

# Windows' own DLLs (present on every Windows the host runs on).
system_dll() {
    case ${1,,} in
    kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | oleaut32.dll | \
        msvcrt.dll | odbc32.dll | comdlg32.dll | winspool.drv | mpr.dll | netapi32.dll | userenv.dll | \
        version.dll | winmm.dll | ws2_32.dll | d3d11.dll | dxgi.dll | dwmapi.dll | uxtheme.dll | \
        imm32.dll | wtsapi32.dll) return 0 ;;
    esac
    return 1
}
imports() { i686-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }

# Everything the library and the plugins import, and what that imports.
queue=("$out/r120.dll" "$out"/platforms/*.dll "$out"/printsupport/*.dll "$out"/styles/*.dll)
shipped=()
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
        [ -n "$dll" ] || continue
        system_dll "$dll" && continue
        [ -f "$out/$dll" ] && continue
        if [ ! -f "$kit/bin/$dll" ]; then
            echo "$(basename "$file") imports $dll, which is neither Windows' nor in the kit" >&2
            exit 1
        fi
        # Without debug information (MinGW's runtime DLLs carry it).
        i686-w64-mingw32-strip --strip-debug -o "$out/$dll" "$kit/bin/$dll"
        shipped+=("$dll")
        queue+=("$out/$dll")
    done < <(imports "$file")
done
mapfile -t shipped < <(printf '%s\n' "${shipped[@]}" | sort)

# Qt looks for its plugins beside the program that loaded it (the host's).
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\n' >"$out/qt.conf"

list=$(printf '    %s\r\n' r120.dll "${shipped[@]}")
{
    cat <<'EOF'
R120 - Disponibilidade de Quartos para Desossa / Expedição
Biblioteca de relatórios para Windows (32 bits)
==========================================================

1. O que copiar

Copie TODO o conteúdo desta pasta para a pasta do programa principal (a
pasta onde está o executável que carrega r120.dll), mantendo as subpastas
platforms, printsupport e styles e o arquivo qt.conf. As DLLs abaixo
precisam estar ao lado de r120.dll; se faltar uma delas, o Windows não
carrega a biblioteca (erro 126, "módulo não encontrado") e o programa
principal informa a falha ao abrir o relatório:

EOF
    printf '%s\r\n' "$list"
    cat <<'EOF'

Plugins do Qt (nas subpastas, ao lado do programa principal):

    platforms\qwindows.dll          (janelas do Windows; obrigatório)
    printsupport\windowsprintersupport.dll   (impressoras do Windows)
    styles\qwindowsvistastyle.dll   (aparência nativa dos controles)

qt.conf indica ao Qt que os plugins estão na pasta do programa. Se a pasta
do programa já tiver um qt.conf, ele deve conter as mesmas linhas.

Não misture estas DLLs com outras versões do Qt ou do MinGW na mesma pasta:
r120.dll e o Qt usam o mesmo runtime C++ (libstdc++-6.dll, libgcc_s_dw2-1.dll,
libwinpthread-1.dll) desta pasta.

2. Configurações

O programa principal passa à biblioteca o servidor, o usuário, a senha e a
empresa. Três valores não fazem parte desse texto e nunca aparecem em log ou
em tela:

    R120_ROLE_PASSWORD      senha do papel KORVA_USER no Oracle (obrigatória)
    R120_OFFLINE_USER       usuário da segunda conexão (opcional)
    R120_OFFLINE_PASSWORD   senha da segunda conexão (opcional)

Eles podem vir de variáveis de ambiente ou de um arquivo r120.conf ao lado
de r120.dll, com uma linha NOME=VALOR por configuração, por exemplo:

    R120_ROLE_PASSWORD=...

Dê permissão de leitura de r120.conf somente aos usuários do programa
principal. A senha do papel não pode conter aspas duplas.

O log diário de falhas fica em LogPDV\R120_aammdd.txt, na pasta do programa
principal (a pasta precisa permitir gravação aos usuários).

3. Banco de dados Oracle (ODBC de 32 bits)

O programa principal é de 32 bits, portanto o driver ODBC também precisa
ser de 32 bits:

  a. Descompacte os pacotes "Basic" (ou "Basic Light") e "ODBC" do Oracle
     Instant Client de 32 bits numa mesma pasta, por exemplo
     C:\oracle\instantclient_19_23.
  b. Nessa pasta, execute odbc_install.exe como administrador.
  c. Inclua essa pasta na variável PATH do sistema.
  d. Crie a fonte de dados com o administrador ODBC de 32 bits,
     %WINDIR%\SysWOW64\odbcad32.exe (em Windows de 64 bits), aba "DSN de
     sistema": driver "Oracle in instantclient_19_23", nome da fonte igual
     ao identificador de conexão que o programa principal passa em SERVER
     NAME (por exemplo KORVA), e o "TNS Service Name" do servidor (por
     exemplo srvkorva:1521/KORVA).

Sem fonte de dados: defina a variável de ambiente R120_ODBC_DRIVER com o
nome do driver instalado (por exemplo "Oracle in instantclient_19_23"); o
identificador de conexão é então usado como DBQ.

O texto de configuração é lido na página de código ANSI do Windows (1252).
EOF
} | sed 's/\r$//; s/$/\r/' | iconv -f UTF-8 -t WINDOWS-1252 >"$out/LEIA-ME.txt"

(cd "$build" && zip -qr -9 "$name.zip" "$name")
echo "$build/$name.zip: $(stat -c %s "$build/$name.zip") bytes"
(cd "$build" && unzip -l "$name.zip" | sed -n '4,$p' | head -n -2)
